#pragma once

#include "ExactDecimal.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace rt {

/// What one account received in a run: its movements, and their debits and credits.
struct AccountTotals {
    QString account;  ///< the account as the files write it
    int64_t movements = 0;  ///< all of them, those of no nature included
    ExactDecimal debits, credits;
    /// Movements whose nature is neither debit nor credit, and their amounts: in the file,
    /// in neither total.
    int64_t unsignedMovements = 0;
    ExactDecimal unsignedAmount;
};

/// An account whose debits, credits or amounts of no nature differ between two exports of
/// the same file; the side where the account did not appear holds 0.
struct AccountChange {
    QString account;
    ExactDecimal debitsBefore, debitsAfter, creditsBefore, creditsAfter;
    ExactDecimal unsignedBefore, unsignedAfter;
};

/// The order accounts are listed in: by their text, character by character, so the same
/// accounts always come out in the same order whatever the locale.
inline bool accountBefore(const AccountTotals& a, const AccountTotals& b) { return a.account < b.account; }

/// The accounts whose debits, credits or amounts of no nature differ between `before` and
/// `after` (each sorted by accountBefore, one entry per account), in account order. Equal
/// amounts written with other places (1.5 and 1.50) are no change; neither is a different
/// count of movements adding up to the same amounts.
QList<AccountChange> accountChanges(const QList<AccountTotals>& before, const QList<AccountTotals>& after);

/// The lines that compare a run with the earlier export of the same file, whose end time
/// is `previousEnd` (the manifest's ISO text; END is its readableTimestamp, "01/11/2020
/// 08:15:03"): "Sin cambios frente a la exportación anterior (END)" when `changes` is
/// empty; otherwise "Cambios frente a la exportación anterior (END): N cuentas" ("1
/// cuenta"), then per account "  ACCOUNT: débitos B → A; créditos B → A" with the given
/// separators, and "; sin naturaleza B → A" after them when either side has any. Control characters of an account are written as escapes, so each stays one
/// line.
QStringList changeLines(const QString& previousEnd, const QList<AccountChange>& changes, QChar sep, QChar thousands);

/// What a run that walked movements leaves for its printed balance: the process type and
/// date, every account written with the run's totals, and, when an earlier export of the
/// same file was there, its end time and the accounts that changed since.
struct RunBalance {
    QString type;         ///< the process type as the operator knows it
    QString processDate;  ///< in the regional short date format
    QList<AccountTotals> accounts;
    int64_t movements = 0;
    ExactDecimal debits, credits;
    bool compared = false;  ///< an earlier export with its accounts was compared
    QString previousEnd;
    QList<AccountChange> changes;
};

} // namespace rt
