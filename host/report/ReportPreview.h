#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

namespace rpt {

class PreparedReport;
class PreviewCanvas;

/// The preview window of a prepared report: the pages one under the other at 100 % zoom,
/// with page navigation, zoom, print (the system's print dialog) and export to PDF (a
/// file dialog). Usable without exec(): build it, inspect it, trigger its actions; the
/// dialogs it would open can be replaced (tests, batch mode).
///
/// Errors: exportPdf() and print() raise as PreparedReport's; the actions catch those and
/// show the message through the error presenter (a message box unless replaced).
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    /// Returns the chosen PDF path, or empty when cancelled.
    using FileNameProvider = std::function<QString()>;
    /// Sets the printer up (page range included); false when cancelled.
    using PrintSetup = std::function<bool(QPrinter&)>;
    using ErrorPresenter = std::function<void(const QString& message)>;

    explicit ReportPreview(std::shared_ptr<const PreparedReport> report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport& report() const { return *mReport; }
    int pageCount() const;
    /// 1-based page at the top of the view.
    int currentPage() const;
    void setCurrentPage(int page);
    /// 1.0 is 100 %.
    double zoom() const { return mZoom; }
    void setZoom(double zoom);
    /// A page rendered as the view shows it, at `dpi`.
    QImage pageImage(int index, double dpi = 96) const;

    QAction* printAction() const { return mPrint; }
    QAction* exportPdfAction() const { return mExport; }

    void setExportFileNameProvider(FileNameProvider provider) { mFileName = std::move(provider); }
    void setPrintSetup(PrintSetup setup) { mPrintSetup = std::move(setup); }
    void setErrorPresenter(ErrorPresenter presenter) { mError = std::move(presenter); }

    void exportPdf(const QString& path) const;
    void print(QPrinter& printer) const;

public slots:
    void onPrint();
    void onExportPdf();
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();

private:
    void updatePageLabel();

    std::shared_ptr<const PreparedReport> mReport;
    double mZoom = 1.0;
    QScrollArea* mScroll = nullptr;
    PreviewCanvas* mCanvas = nullptr;
    QLabel* mPageLabel = nullptr;
    QAction* mPrint = nullptr;
    QAction* mExport = nullptr;
    FileNameProvider mFileName;
    PrintSetup mPrintSetup;
    ErrorPresenter mError;
};

} // namespace rpt
