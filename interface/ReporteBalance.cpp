#include "ReporteBalance.h"

#include "library/EnlaceReporte.h"
#include "library/UGnLibre.h"
#include "report/BalanceReport.h"
#include "report/ErrorReportLayout.h"
#include "report/ReportOutput.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"

namespace nmplimo {

namespace {

// The characters that steer the direction of text (embeddings, overrides, isolates, marks).
bool esControlBidi(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A text of the files as the report prints it: a direction control would turn its line
// around (an override makes "510506" read "605015"), so each is printed as its code, seen
// and inert. Only the print changes; the files keep their bytes.
QString inerte(const QString& texto) {
    QString r;
    for (QChar c : texto) {
        if (esControlBidi(c.unicode())) r += QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper());
        else r += c;
    }
    return r;
}

rt::RunBalance impreso(rt::RunBalance b) {
    for (rt::AccountTotals& a : b.accounts) a.account = inerte(a.account);
    for (rt::AccountChange& c : b.changes) c.account = inerte(c.account);
    return b;
}

} // namespace

rt::Variant ValorDeReporte(const QString& nombre) {
    if (!DtmGnLibre) return rt::Variant();
    if (nombre == QLatin1String("gStCodUsua")) return rt::Variant(DtmGnLibre->gStCodUsua);
    if (nombre == QLatin1String("gStNomProg")) return rt::Variant(DtmGnLibre->gStCodProg);
    return rt::Variant();
}

bool HayBalance(const rt::RunResult& corrida) { return corrida.balance.has_value(); }

void MostrarBalance(const rt::RunResult& corrida, data::TDataSet* empresa, QWidget* padre) {
    const std::optional<rt::RunBalance>& balance = corrida.balance;
    if (!balance) return;
    const rt::FormatSettings& fs = rt::formatSettings();
    rpt::BalanceReport reporte(impreso(*balance), fs.DecimalSeparator, fs.ThousandSeparator, ValorDeReporte);
    GnLibre::TEnlaceReporte enlace(rpt::kCompanyLink, empresa);
    reporte.report().setData(rpt::kCompanyLink, &enlace);
    rpt::showReport(reporte.report(), padre);
}

} // namespace nmplimo
