/*
 * Turns a list of reconciled accounts into a printable listing with a closing summary row. The
 * constructor lays out the shared frame, adds one band for the accounts and one for the summary,
 * fills two in-memory row sets and binds them to those bands. Nothing is paginated until the
 * report is prepared, and at that point it reads the rows and calls back into this object. The
 * object must therefore outlive every preparation of its report.
 */
#include "report/ReconciliationReport.h"

#include "report/ErrorReportLayout.h"
#include "report/ReportText.h"

#include "runtime/DateTime.h"
#include "runtime/Regional.h"

#include <QDate>

namespace rpt {

namespace {

const QString kAccountsLink = QStringLiteral("Cuentas");
const QString kTotalsLink = QStringLiteral("Totales");
// The order matters: band() pairs these names with its captions by position, and each appendRow
// call gives its values in the same order.
const QStringList kFields = {QStringLiteral("CUENTA"), QStringLiteral("EXPORTADO"), QStringLiteral("CONTABILIDAD"),
                             QStringLiteral("DIFERENCIA"), QStringLiteral("ESTADO")};

// The account column takes whatever width the fixed columns leave. On the default letter page that
// is 195.9 - 20 - 3 * 36 = 67.9 mm. Both bands go through here, so the summary lines up under the
// accounts.
ReportBand& band(Report& report, const QString& link, bool captions, bool bold) {
    const double width = report.page().printableWidthMm();
    const double number = 36, verdict = 20;
    return addTableBand(report, link, kFields,
                        {{"Cuenta", width - verdict - 3 * number, Qt::AlignLeft},
                         {"Exportado", number, Qt::AlignRight},
                         {"Contabilidad", number, Qt::AlignRight},
                         {"Diferencia", number, Qt::AlignRight},
                         {"Estado", verdict, Qt::AlignRight}},
                        captions, bold);
}

QString verdict(rt::ReconciledAccount::Status s) {
    switch (s) {
    case rt::ReconciledAccount::Status::Agrees: return QStringLiteral("correcto");
    case rt::ReconciledAccount::Status::Differs: return QStringLiteral("difiere");
    case rt::ReconciledAccount::Status::Missing: return QStringLiteral("falta");
    case rt::ReconciledAccount::Status::Extra: return QStringLiteral("sobra");
    }
    return QString();
}

} // namespace

// A process date that is not valid ISO text is printed as it came. The last two values are
// substituted in one call, so a percent sign in the date is not taken for the placeholder of the
// type.
QString ReconciliationReport::definitionOf(const rt::Manifest& m) {
    const QDate dia = QDate::fromString(m.processDate, Qt::ISODate);
    const QString fecha =
        dia.isValid() ? rt::FormatDateTime(rt::formatSettings().ShortDateFormat, rt::EncodeDate(dia.year(), dia.month(), dia.day()))
                      : m.processDate;
    return QStringLiteral("Empresa %1 · Fecha de proceso: %2 - %3").arg(m.company).arg(fecha, m.type);
}

ReconciliationReport::ReconciliationReport(const QString& definition, const QList<rt::ReconciledAccount>& accounts, QChar sep,
                                           QChar thousands, Report::ValueRequest values)
    : mAccounts(kFields), mTotals(kFields), mDefinition(definition) {
    buildReportFrame(mReport);
    mReport.setTitle(kReconciliationTitle);
    // Bands print in the order they are added, so the summary follows the last account. The row
    // limit applies to the accounts band only.
    band(mReport, kAccountsLink, true, false).rowsPerPage = kAccountsPerPage;
    band(mReport, kTotalsLink, false, true);

    int agree = 0;
    for (const rt::ReconciledAccount& a : accounts) {
        using S = rt::ReconciledAccount::Status;
        if (a.status == S::Agrees) ++agree;
        // The side that does not hold the account shows nothing rather than a 0 nobody booked.
        const QString exported = a.status == S::Extra ? QString() : a.exported.format(sep, thousands);
        const QString books = a.status == S::Missing ? QString() : a.books.format(sep, thousands);
        // The difference is taken from both stored amounts even when one side prints blank. Its
        // sign follows the export: 100 exported against 120 in the books gives -20.
        mAccounts.appendRow(
            {a.account, exported, books, (a.exported - a.books).format(sep, thousands), verdict(a.status)});
    }
    const int other = int(accounts.size()) - agree;
    // With 3 accounts of which 2 agree, the row reads "2 cuentas concuerdan de 3" and "1 no". An
    // empty list gives "0 cuentas concuerdan de 0" and "correcto".
    mTotals.appendRow({QStringLiteral("%1 %2 de %3").arg(agree).arg(agree == 1 ? QStringLiteral("cuenta concuerda")
                                                                                : QStringLiteral("cuentas concuerdan"))
                           .arg(accounts.size()),
                       QString(), QString(), QString(),
                       other == 0 ? QStringLiteral("correcto") : QStringLiteral("%1 no").arg(other)});
    mReport.setData(kAccountsLink, &mAccounts);
    mReport.setData(kTotalsLink, &mTotals);

    // Title and definition are answered before the caller's handler is asked, so it cannot
    // override them. Without a handler an empty Variant goes back, which the report takes as not
    // answered.
    mReport.setValueRequest([this, values = std::move(values)](const QString& name) -> rt::Variant {
        if (name == QLatin1String("gStTituloReporte")) return rt::Variant(kReconciliationTitle);
        if (name == QLatin1String("gStRptDefinicion")) return rt::Variant(mDefinition);
        return values ? values(name) : rt::Variant();
    });
}

} // namespace rpt
