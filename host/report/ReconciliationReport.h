#pragma once

#include "report/MemoryReportData.h"
#include "report/Report.h"

#include "runtime/Reconciliation.h"

#include <QChar>
#include <QList>
#include <QString>

namespace rpt {

/// Title of the reconciliation report, and of the window's menu item that previews it.
inline const QString kReconciliationTitle = QStringLiteral("Conciliación con la Contabilidad");

/// An export reconciled with the books, printed: the frame every report of the system has,
/// titled kReconciliationTitle over `definition` (company, date and type of the export);
/// one row per account (account, exported balance, the books' balance, the difference and
/// the verdict: "correcto", "difiere", "falta", "sobra"), at most kAccountsPerPage to a page;
/// then how many agree and how many do not. Balances are debits less credits, in the given
/// separators. The caller binds kCompanyLink and answers gStCodUsua and gStNomProg through
/// `values`, as for the balance.
class ReconciliationReport {
public:
    static constexpr int kAccountsPerPage = 50;

    ReconciliationReport(const QString& definition, const QList<rt::ReconciledAccount>& accounts, QChar sep, QChar thousands,
                         Report::ValueRequest values = {});
    ReconciliationReport(const ReconciliationReport&) = delete;
    ReconciliationReport& operator=(const ReconciliationReport&) = delete;

    Report& report() { return mReport; }

    /// "Empresa 1 · Fecha de proceso: 31/10/2020 - Generar Archivo Plano" for the export of
    /// manifest `m`, its date in the regional short date format.
    static QString definitionOf(const rt::Manifest& m);

private:
    Report mReport;
    MemoryReportData mAccounts, mTotals;
    QString mDefinition;
};

} // namespace rpt
