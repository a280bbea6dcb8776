/*
 * Turns a finished run balance into a printable report. The constructor does all the work: it
 * builds the common frame, adds one band each for accounts, totals and changes, fills three
 * in-memory tables with text already formatted, and ties each table to its band by link name.
 * Title and definition are answered later, when the report asks for them through the value
 * callback.
 */
#include "report/BalanceReport.h"

#include "report/ErrorReportLayout.h"
#include "report/ReportText.h"

namespace rpt {

namespace {

const QString kAccountsLink = QStringLiteral("Cuentas");
const QString kTotalsLink = QStringLiteral("Totales");
const QString kChangesLink = QStringLiteral("Cambios");
const QStringList kAmountFields = {QStringLiteral("CUENTA"), QStringLiteral("MOVIMIENTOS"), QStringLiteral("DEBITOS"),
                                   QStringLiteral("CREDITOS")};

// One band of the four amount columns; captions only over the accounts.
ReportBand& amountBand(Report& report, const QString& link, bool captions, bool bold) {
    // The account column takes what the fixed ones leave: on the frame's 195.9 mm, 195.9 - 26 - 2
    // * 40 = 89.9 mm.
    const double width = report.page().printableWidthMm();
    const double number = 40, count = 26;
    return addTableBand(report, link, kAmountFields,
                        {{"Cuenta", width - count - 2 * number, Qt::AlignLeft},
                         {"Movimientos", count, Qt::AlignRight},
                         {"Débitos", number, Qt::AlignRight},
                         {"Créditos", number, Qt::AlignRight}},
                        captions, bold);
}

} // namespace

BalanceReport::BalanceReport(const rt::RunBalance& balance, QChar sep, QChar thousands, Report::ValueRequest values)
    : mAccounts(kAmountFields), mTotals(kAmountFields), mChanges({QStringLiteral("TEXTO")}) {
    // Must come first, because it sets the page size and margins from which the band widths below
    // are computed.
    buildReportFrame(mReport);
    mReport.setTitle(kBalanceTitle);
    amountBand(mReport, kAccountsLink, true, false).rowsPerPage = kBalanceAccountsPerPage;
    amountBand(mReport, kTotalsLink, false, true);
    ReportBand& changes = mReport.addMasterBand(kChangesLink);
    changes.heightMm = 4;
    changes.allowSplit = true;
    changes.addColumn(ReportColumn{QStringLiteral("TEXTO"), {}, mReport.page().printableWidthMm(), Qt::AlignLeft});

    for (const rt::AccountTotals& a : balance.accounts)
        mAccounts.appendRow({a.account, QString::number(a.movements), a.debits.format(sep, thousands), a.credits.format(sep, thousands)});
    mTotals.appendRow({QStringLiteral("Totales"), QString::number(balance.movements), balance.debits.format(sep, thousands),
                       balance.credits.format(sep, thousands)});
    // Without a comparison mChanges stays without rows.
    if (balance.compared) {
        // A blank row parts the changes from the totals.
        mChanges.appendRow({QString()});
        for (const QString& line : rt::changeLines(balance.previousEnd, balance.changes, sep, thousands)) mChanges.appendRow({line});
    }
    mReport.setData(kAccountsLink, &mAccounts);
    mReport.setData(kTotalsLink, &mTotals);
    mReport.setData(kChangesLink, &mChanges);

    mDefinition = QStringLiteral("Fecha de proceso: %1 - %2").arg(balance.processDate, balance.type);
    // The lambda keeps `this` to read mDefinition, so the report must not ask for values after
    // this object is gone. The two names answered here win over the caller's; any other name goes
    // to `values`, or yields an empty Variant when no callback was given.
    mReport.setValueRequest([this, values = std::move(values)](const QString& name) -> rt::Variant {
        if (name == QLatin1String("gStTituloReporte")) return rt::Variant(kBalanceTitle);
        if (name == QLatin1String("gStRptDefinicion")) return rt::Variant(mDefinition);
        return values ? values(name) : rt::Variant();
    });
}

} // namespace rpt
