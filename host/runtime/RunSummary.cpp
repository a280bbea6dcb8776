#include "RunSummary.h"

#include <algorithm>

namespace rt {

void RunSummary::written(QStringView amount, QChar sep, Nature nature, const QString& account) {
    ExactDecimal value;
    // A number text the walk wrote always reads; if one ever did not, the totals say so
    // rather than sum a guess.
    if (!ExactDecimal::parse(amount, sep, value)) value = ExactDecimal::outOfRangeValue();
    // The file's totals are its accounts' sums, taken when it completes: one sum per
    // movement, not two.
    AccountTotals& a = mPendingAccounts[account];
    ++a.movements;
    switch (nature) {
    case Nature::Debit: a.debits += value; break;
    case Nature::Credit: a.credits += value; break;
    case Nature::None:
        ++a.unsignedMovements;
        a.unsignedAmount += value;
        break;
    }
}

QHash<QString, AccountTotals> RunSummary::takePending() {
    QHash<QString, AccountTotals> pending;
    pending.swap(mPendingAccounts);
    return pending;
}

void RunSummary::confirm(const QHash<QString, AccountTotals>& pending) {
    mInexact += mPendingInexact;
    mPendingInexact = 0;
    for (auto p = pending.cbegin(); p != pending.cend(); ++p) {
        mWritten += p->movements;
        mDebits += p->debits;
        mCredits += p->credits;
        mUnsigned += p->unsignedMovements;
        mUnsignedAmount += p->unsignedAmount;
        AccountTotals& a = mAccounts[p.key()];
        a.movements += p->movements;
        a.debits += p->debits;
        a.credits += p->credits;
        a.unsignedMovements += p->unsignedMovements;
        a.unsignedAmount += p->unsignedAmount;
    }
}

QList<AccountTotals> RunSummary::accounts() const {
    QList<AccountTotals> list;
    list.reserve(mAccounts.size());
    for (auto a = mAccounts.cbegin(); a != mAccounts.cend(); ++a) {
        list << *a;
        list.back().account = a.key();
    }
    std::sort(list.begin(), list.end(), accountBefore);
    return list;
}

void RunSummary::close(int64_t movements) {
    mPendingAccounts.clear();
    mPendingInexact = 0;
    const int64_t rest = movements - mWritten - mFailed;
    mLeftOut = rest > 0 ? rest : 0;
}

QString RunSummary::line(QChar sep, QChar thousands, bool dryRun) const {
    const auto count = [](int64_t n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
    };
    QString s = dryRun ? QStringLiteral("Resumen (ensayo): ") + count(mWritten, "movimiento a escribir", "movimientos a escribir")
                       : QStringLiteral("Resumen: ") + count(mWritten, "movimiento escrito", "movimientos escritos");
    if (mLeftOut > 0) s += QStringLiteral(", ") + count(mLeftOut, "omitido", "omitidos");
    s += QStringLiteral(", ") + QString::number(mFailed) + QStringLiteral(" con errores");
    s += QStringLiteral("; débitos ") + mDebits.format(sep, thousands);
    s += QStringLiteral("; créditos ") + mCredits.format(sep, thousands);
    const ExactDecimal diff = difference();
    s += (diff.isZero() ? QStringLiteral("; diferencia ") : QStringLiteral("; descuadre ")) + diff.format(sep, thousands);
    // Movements of no nature are in the file but in neither total: the line says so, as the
    // run ends with errors for them.
    if (mUnsigned > 0)
        s += QStringLiteral("; ") + QString::number(mUnsigned) + QStringLiteral(" sin naturaleza por ") +
             mUnsignedAmount.format(sep, thousands);
    // A run with such characters ends with errors; the line says why, not "0 con errores" alone.
    if (mReplaced > 0) s += QStringLiteral("; ") + count(mReplaced, "carácter escrito como ?", "caracteres escritos como ?");
    // Amounts the file does not carry exactly: written, and the run ends with errors.
    if (mInexact > 0) s += QStringLiteral("; ") + count(mInexact, "importe no exacto", "importes no exactos");
    return s;
}

} // namespace rt
