#include "ReporteBalance.h"

#include "library/EnlaceReporte.h"
#include "library/UGnLibre.h"
#include "report/BalanceReport.h"
#include "report/ErrorReportLayout.h"
#include "report/ReportOutput.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"

namespace nmplimo {

bool HayBalance(const rt::RunResult& corrida) { return corrida.balance.has_value(); }

void MostrarBalance(const rt::RunResult& corrida, data::TDataSet* empresa, QWidget* padre) {
    const std::optional<rt::RunBalance>& balance = corrida.balance;
    if (!balance) return;
    const rt::FormatSettings& fs = rt::formatSettings();
    rpt::BalanceReport reporte(*balance, fs.DecimalSeparator, fs.ThousandSeparator, [](const QString& nombre) -> rt::Variant {
        if (!DtmGnLibre) return rt::Variant();
        if (nombre == QLatin1String("gStCodUsua")) return rt::Variant(DtmGnLibre->gStCodUsua);
        if (nombre == QLatin1String("gStNomProg")) return rt::Variant(DtmGnLibre->gStCodProg);
        return rt::Variant();
    });
    GnLibre::TEnlaceReporte enlace(rpt::kCompanyLink, empresa);
    reporte.report().setData(rpt::kCompanyLink, &enlace);
    rpt::showReport(reporte.report(), padre);
}

} // namespace nmplimo
