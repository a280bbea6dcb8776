/*
 * Reads an export's manifest and a trial balance, reconciles them into account lines and shows
 * these as a report under the company record.
 */
#include "ReporteConciliacion.h"

#include "ReporteBalance.h"

#include "library/EnlaceReporte.h"
#include "library/UGnLibre.h"
#include "report/ErrorReportLayout.h"
#include "report/ReconciliationReport.h"
#include "report/ReportOutput.h"
#include "runtime/Manifest.h"
#include "runtime/Reconciliation.h"
#include "runtime/Regional.h"
#include "runtime/TrialBalance.h"

namespace nmplimo {

QString TituloConciliacion() { return rpt::kReconciliationTitle; }

void MostrarConciliacion(const QString& manifiesto, const QString& saldos, data::TDataSet* empresa, QWidget* padre) {
    const rt::Manifest m = rt::readManifest(manifiesto);
    // Both files are read before the report exists, so an unreadable one raises with nothing
    // shown.
    const QList<rt::ReconciledAccount> lineas =
        rt::reconcileManifest(m, manifiesto, rt::readTrialBalance(saldos, rt::regionalTrialBalanceOptions()));
    const rt::FormatSettings& fs = rt::formatSettings();
    rpt::ReconciliationReport reporte(rpt::ReconciliationReport::definitionOf(m), lineas, fs.DecimalSeparator,
                                      fs.ThousandSeparator, ValorDeReporte);
    GnLibre::TEnlaceReporte enlace(rpt::kCompanyLink, empresa);
    // The report receives the address of a local, so it has to be shown before this function
    // returns.
    reporte.report().setData(rpt::kCompanyLink, &enlace);
    rpt::showReport(reporte.report(), padre);
}

} // namespace nmplimo
