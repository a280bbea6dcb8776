#pragma once

#include "AccountBalance.h"
#include "Manifest.h"
#include "ExactDecimal.h"
#include "TrialBalance.h"

#include <QList>
#include <QString>

namespace rt {

/// One account of an export compared with what the books hold for it. Both sides are
/// balances, debits less credits: the export's from the manifest's "cuentas", the books'
/// from their trial balance (its balance column, or debits less credits).
struct ReconciledAccount {
    enum class Status {
        Agrees,   ///< the books hold the export's balance (an account they do not list holds 0)
        Differs,  ///< the books hold another balance
        Missing,  ///< the books do not list the account, and the export's balance is not 0
        Extra,    ///< the books hold a balance other than 0 for an account the export lacks
    };
    QString account;
    Status status = Status::Agrees;
    ExactDecimal exported, books;

    /// "correcto: ACCOUNT", "difiere: ACCOUNT (exportado E, contabilidad B; diferencia E-B)",
    /// "falta: ACCOUNT", "sobra: ACCOUNT (saldo B)"; amounts as exact decimal text with a
    /// point and no grouping, the account's control characters as escapes (escapeControls).
    QString line() const;
};

/// The export's accounts in their order, then the books' extra accounts in theirs. An amount
/// out of range never agrees, not even with another out of range.
QList<ReconciledAccount> reconcile(const QList<AccountTotals>& exported, const QList<BookBalance>& books);

/// The same for the accounts of manifest `m` (read from `path`), in its order. Raises
/// rt::Exception when the manifest lists no accounts (written before they existed) or one
/// of them does not read (an amount that is no number, an account listed twice).
QList<ReconciledAccount> reconcileManifest(const Manifest& m, const QString& path, const QList<BookBalance>& books);

/// How the books' trial balance is read under the regional settings: their separators and
/// code page, and the columns and prefix given (empty: found by header name, none).
TrialBalanceOptions regionalTrialBalanceOptions(const QString& columns = QString(), const QString& prefix = QString());

} // namespace rt
