#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace rpt {

class Report;

/// Where a report shown to the operator goes. In window mode: the preview window (modal).
/// In batch mode the host names a file instead (quorvat-run --errores FILE) and the report
/// is written there as PDF. Tests may replace the window with their own presenter.
void setBatchReportFile(const QString& path);
QString batchReportFile();

/// Replaces the preview (tests); an empty function restores the real window.
using ReportPresenter = std::function<void(Report&)>;
void setReportPresenter(ReportPresenter presenter);

/// Prepares `report` afresh and shows it: the batch file when one is set (rt::EInOutError
/// when it cannot be written), else the presenter, else the preview window over `parent`.
void showReport(Report& report, QWidget* parent = nullptr);

} // namespace rpt
