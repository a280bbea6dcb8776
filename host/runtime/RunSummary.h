#pragma once

#include "AccountBalance.h"
#include "ExactDecimal.h"

#include <QHash>
#include <QList>

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace rt {

/// The counts and totals of one run that writes movements: what the accountant asks before
/// importing the files, in all and per account. A walk reports every movement it writes
/// (with its amount exactly as written, whether it is a debit, and its account as written)
/// and every one that fails; a movement counts as written
/// only once the file that holds it is complete (confirm()), so a file that could not be
/// saved leaves its movements out instead of claiming them.
///
/// Nothing here raises.
class RunSummary {
public:
    /// A movement went into the file being written. `amount` is its amount text as written
    /// (decimal separator `sep`; empty for no amount, which adds 0); `debit` says whether it
    /// is a debit (any other nature is a credit); `account` the account as written. An
    /// amount that is no number makes the totals out of range rather than wrong.
    void written(QStringView amount, QChar sep, bool debit, const QString& account) {
        written(amount, sep, debit ? Nature::Debit : Nature::Credit, account);
    }
    /// The nature of a movement as its file writes it.
    enum class Nature { Debit, Credit, None };
    /// The same with the movement's nature: one of no nature (neither debit nor credit) is
    /// in the file and counted apart, in neither total.
    void written(QStringView amount, QChar sep, Nature nature, const QString& account);
    /// A movement that failed and was not written.
    void failed() { ++mFailed; }
    /// Characters the code page lacks, written as "?" in the files.
    void replaced(int64_t characters) { mReplaced += characters; }
    /// A movement written whose amount text does not carry its stored amount (an exponent,
    /// or half a cent or more away).
    void inexact() { ++mPendingInexact; }
    /// The file the movements since the last confirm() went into is complete.
    void confirm() { confirm(takePending()); }
    /// The movements since the last confirm() (or takePending()), per account, taken out:
    /// their file is completed elsewhere while the next file's movements gather anew.
    QHash<QString, AccountTotals> takePending();
    /// The file that holds `pending` (from takePending) is complete.
    void confirm(const QHash<QString, AccountTotals>& pending);
    /// Ends the counts of a walk over `movements` movements: those neither written nor
    /// failed (after a stop, a general failure, or in a file never completed) are left out.
    void close(int64_t movements);

    int64_t writtenCount() const { return mWritten; }
    int64_t failedCount() const { return mFailed; }
    int64_t leftOutCount() const { return mLeftOut; }
    int64_t replacedCount() const { return mReplaced; }
    int64_t inexactCount() const { return mInexact; }
    const ExactDecimal& debits() const { return mDebits; }
    const ExactDecimal& credits() const { return mCredits; }
    /// The written movements of no nature, and their amounts.
    int64_t unsignedCount() const { return mUnsigned; }
    const ExactDecimal& unsignedAmount() const { return mUnsignedAmount; }
    /// Debits less credits.
    ExactDecimal difference() const { return mDebits - mCredits; }
    /// The written movements per account, in account order (accountBefore); their sums are
    /// the totals above.
    QList<AccountTotals> accounts() const;

    /// The one summary line, with the given separators:
    /// "Resumen: 329 movimientos escritos, 0 con errores; débitos 1.234.567,89; créditos
    /// 1.234.567,89; diferencia 0,00". Left-out movements are named after the written ones
    /// when there are any ("2 omitidos"); a non-zero difference reads "descuadre" with its
    /// sign (debits less credits). Characters written as "?" end it when there are any
    /// ("; 3 caracteres escritos como ?"), after movements of no nature when there are
    /// any ("; 2 sin naturaleza por 300,000.00"). A dry run says "Resumen (ensayo): ... a
    /// escribir".
    QString line(QChar sep, QChar thousands, bool dryRun = false) const;

private:
    int64_t mWritten = 0, mFailed = 0, mLeftOut = 0;
    int64_t mReplaced = 0;
    int64_t mInexact = 0, mPendingInexact = 0;  // counted once their file is complete
    ExactDecimal mDebits, mCredits;
    int64_t mUnsigned = 0;
    ExactDecimal mUnsignedAmount;
    // The accounts of the completed files, and of the file being written.
    QHash<QString, AccountTotals> mAccounts, mPendingAccounts;
};

} // namespace rt
