#pragma once

#include <QString>

namespace rpt { class PreparedReport; }

namespace nmplimo {

/// The PDF export filter of the report engine as the interface module declares it. No
/// operation of the module calls it: with it present the plug-in's report previews offer
/// export to PDF (our preview always does). The settings are kept as declared; the
/// engine's writer honours what a PDF written by it can carry.
struct TfrxPDFExport {
    bool UseFileCache = true;
    bool ShowProgress = true;
    bool OverwritePrompt = false;
    bool DataOnly = false;
    bool PrintOptimized = false;
    bool Outline = false;
    bool Background = false;
    bool HTMLTags = true;
    int Quality = 95;
    bool Transparency = false;
    QString Author = QStringLiteral("FastReport");
    QString Subject = QStringLiteral("FastReport PDF export");
    bool ProtectionPrint = true;
    bool ProtectionModify = true;
    bool ProtectionCopy = true;
    bool ProtectionAnnotate = true;
    bool HideToolbar = false;
    bool HideMenubar = false;
    bool HideWindowUI = false;
    bool FitWindow = false;
    bool CenterWindow = false;
    bool PrintScaling = false;
    bool PdfA = false;

    /// Writes the prepared pages to `fileName` (a temporary file renamed over it when
    /// complete). Raises rt::EInOutError, naming the file, when it cannot be written.
    void Export(const rpt::PreparedReport& report, const QString& fileName) const;
};

} // namespace nmplimo
