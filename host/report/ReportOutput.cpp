#include "ReportOutput.h"

#include "Report.h"
#include "ReportPreview.h"

#include <QPointer>

namespace rpt {

namespace {
QString& batchFile() {
    static QString path;
    return path;
}
ReportPresenter& presenter() {
    static ReportPresenter p;
    return p;
}
} // namespace

void setBatchReportFile(const QString& path) { batchFile() = path; }
QString batchReportFile() { return batchFile(); }
void setReportPresenter(ReportPresenter p) { presenter() = std::move(p); }

void showReport(Report& report, QWidget* parent) {
    if (!batchFile().isEmpty()) {
        report.exportPdf(batchFile());
        return;
    }
    if (presenter()) {
        presenter()(report);
        return;
    }
    ReportPreview preview(report.prepare(), parent);
    const QPointer<QWidget> debajo = parent ? parent->window() : nullptr;
    preview.exec();
    // The keyboard goes back to the window below, as a window manager would give it.
    if (debajo && debajo->isVisible()) debajo->activateWindow();
}

} // namespace rpt
