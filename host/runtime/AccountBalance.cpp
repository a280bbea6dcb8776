/*
 * Compares the per-account totals of two exports and words the result for the operator.
 * accountChanges pairs the two lists and keeps the accounts whose amounts differ; changeLines
 * turns that list into Spanish text. Neither sorts nor keeps state between calls, so the output
 * follows the order of the input.
 */
#include "AccountBalance.h"

#include "Manifest.h"
#include "Timestamp.h"

namespace rt {

QList<AccountChange> accountChanges(const QList<AccountTotals>& before, const QList<AccountTotals>& after) {
    QList<AccountChange> changes;
    qsizetype i = 0, j = 0;
    // A null side leaves its three amounts at 0, so an account present on one side only, with all
    // amounts zero, is dropped as unchanged.
    const auto add = [&](const QString& account, const AccountTotals* b, const AccountTotals* a) {
        AccountChange c;
        c.account = account;
        if (b) {
            c.debitsBefore = b->debits;
            c.creditsBefore = b->credits;
            c.unsignedBefore = b->unsignedAmount;
        }
        if (a) {
            c.debitsAfter = a->debits;
            c.creditsAfter = a->credits;
            c.unsignedAfter = a->unsignedAmount;
        }
        // A movement of no nature moved to another account is a change, in neither total.
        if (!(c.debitsBefore == c.debitsAfter) || !(c.creditsBefore == c.creditsAfter) || !(c.unsignedBefore == c.unsignedAfter))
            changes << c;
    };
    // Both lists are in account order: one merge pass pairs them.
    while (i < before.size() || j < after.size()) {
        // The size tests come first so that neither list is read past its end. With A, C before
        // and B, C after, A goes out alone, then B, then C as a pair.
        if (j == after.size() || (i < before.size() && accountBefore(before[i], after[j]))) {
            add(before[i].account, &before[i], nullptr);
            ++i;
        } else if (i == before.size() || accountBefore(after[j], before[i])) {
            add(after[j].account, nullptr, &after[j]);
            ++j;
        } else {
            // Neither account sorts before the other, so they are the same one. An unsorted list
            // would miss such pairs and tell one account twice, as gone and as new.
            add(after[j].account, &before[i], &after[j]);
            ++i;
            ++j;
        }
    }
    return changes;
}

QStringList changeLines(const QString& previousEnd, const QList<AccountChange>& changes, QChar sep, QChar thousands) {
    // The manifest keeps its ISO time; the operator reads his own date and clock.
    const QString end = escapeControls(readableTimestamp(previousEnd));
    if (changes.isEmpty()) return {QStringLiteral("Sin cambios frente a la exportación anterior (%1)").arg(end)};
    QStringList lines;
    lines << QStringLiteral("Cambios frente a la exportación anterior (%1): %2 %3")
                 .arg(end, QString::number(changes.size()),
                      changes.size() == 1 ? QStringLiteral("cuenta") : QStringLiteral("cuentas"));
    for (const AccountChange& c : changes) {
        // One arg call takes all five values, so a "%2" inside an account's text stays as it is;
        // chained calls would replace it.
        QString line = QStringLiteral("  %1: débitos %2 → %3; créditos %4 → %5")
                           .arg(escapeControls(c.account), c.debitsBefore.format(sep, thousands), c.debitsAfter.format(sep, thousands),
                                c.creditsBefore.format(sep, thousands), c.creditsAfter.format(sep, thousands));
        // One side other than zero is enough: an amount that fell to 0 is still told.
        if (!c.unsignedBefore.isZero() || !c.unsignedAfter.isZero())
            line += QStringLiteral("; sin naturaleza %1 → %2").arg(c.unsignedBefore.format(sep, thousands), c.unsignedAfter.format(sep, thousands));
        lines << line;
    }
    return lines;
}

} // namespace rt
