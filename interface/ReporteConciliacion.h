#pragma once

#include <QString>

class QWidget;
namespace data { class TDataSet; }

namespace nmplimo {

/// Title of the window's menu item and of its report.
QString TituloConciliacion();

/// Reconciles the export of manifest `manifiesto` with the trial balance `saldos` the books
/// exported (CSV, read under the regional settings) and prints it (rpt::ReconciliationReport)
/// under the company record `empresa` (may be null): previewed over `padre` in window mode,
/// written to the host's file in batch mode. Raises rt::Exception with the reason when either
/// file cannot be read, and what rpt::showReport raises.
void MostrarConciliacion(const QString& manifiesto, const QString& saldos, data::TDataSet* empresa, QWidget* padre);

} // namespace nmplimo
