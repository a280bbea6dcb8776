#pragma once

#include "report/MemoryReportData.h"
#include "report/Report.h"

#include "runtime/AccountBalance.h"

#include <QChar>
#include <QString>

namespace rpt {

/// Title of the balance report, and of the window's menu item that previews it.
inline const QString kBalanceTitle = QStringLiteral("Balance de la Exportación");

/// The balance of an export, printed: the frame every report of the system has (company,
/// page stamp, user), titled kBalanceTitle over "Fecha de proceso: D - TYPE"; then one row
/// per account (account, movements, debits, credits), at most kBalanceAccountsPerPage to a
/// page; a totals row; and, when the run was compared with an earlier export, the lines
/// that say what changed (rt::changeLines). Amounts in the given separators.
///
/// The caller binds kCompanyLink and answers gStCodUsua and gStNomProg through `values`
/// (the report itself answers its title and definition).
class BalanceReport {
public:
    static constexpr int kBalanceAccountsPerPage = 50;

    BalanceReport(const rt::RunBalance& balance, QChar sep, QChar thousands, Report::ValueRequest values = {});
    BalanceReport(const BalanceReport&) = delete;
    BalanceReport& operator=(const BalanceReport&) = delete;

    Report& report() { return mReport; }

private:
    Report mReport;
    MemoryReportData mAccounts, mTotals, mChanges;
    QString mDefinition;
};

} // namespace rpt
