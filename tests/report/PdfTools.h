#pragma once

#include "report/MemoryReportData.h"
#include "report/Report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace qvreport {

/// Text of a PDF as `pdftotext -layout` gives it, one entry per page.
QStringList pdfPages(const QString& pdfPath);
/// Text of a PDF in content-stream order (`pdftotext -raw`). -layout drops the blanks of
/// a line made only of one-letter words ("a < b y c > d" comes out "a<byc>d"); -raw
/// keeps them.
QString pdfRawText(const QString& pdfPath);
/// Output of a poppler tool (pdffonts, pdfimages -list, ...) on a file.
QString popplerOutput(const QString& tool, const QStringList& args);
/// The folder the tests leave their PDFs and images in (created).
QString artefactDir();
/// How often `needle` occurs in `haystack`.
int countOf(const QString& haystack, const QString& needle);

/// A small logo in the given format ("PNG", "BMP", "JPG").
QByteArray logoBytes(const char* format);

/// Fixture of the error report: the three links and the module state the variables
/// are answered from, the way the library module answers them.
struct ErrorReportFixture {
    ErrorReportFixture();
    /// The error report laid out on `report`, links bound, variables answered.
    void build(rpt::Report& report);
    std::shared_ptr<rpt::PreparedReport> prepare();
    /// Prepares and writes `<artefacts>/<name>.pdf`; returns the path.
    QString writePdf(const QString& name);

    rpt::MemoryReportData errors{QStringList{QStringLiteral("TXT_ERRO")}};
    rpt::MemoryReportData log{QStringList{QStringLiteral("COD_EMPR"), QStringLiteral("RMT_LOGP"), QStringLiteral("COD_USUA"),
                                          QStringLiteral("COD_PROG"), QStringLiteral("FEC_PROC"), QStringLiteral("RMT_ERRO"),
                                          QStringLiteral("TXT_ERRO")}};
    rpt::MemoryReportData company{QStringList{QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"), QStringLiteral("PAI_EMPR"),
                                              QStringLiteral("BMP_REPO")}};
    QString gStCodUsua = QStringLiteral("ADMIN");
    QString gStCodProg = QStringLiteral("QNmPlimo");
    QString gStTituloRpt = QStringLiteral("Reporte de Errores");
    QString gStRptDefinicion;
    std::unique_ptr<rpt::Report> report;
};

/// Appends a log row with the given text.
void addLogRow(rpt::MemoryReportData& log, const QString& text);

} // namespace qvreport
