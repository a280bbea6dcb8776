#include "runtime/AccountBalance.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {

ExactDecimal dec(const char* text) {
    ExactDecimal d;
    EXPECT_TRUE(ExactDecimal::parse(QString::fromLatin1(text), QLatin1Char('.'), d)) << text;
    return d;
}

// "account:debits:credits" entries, or "account:debits:credits:amount of no nature", in
// account order.
QList<AccountTotals> totals(std::initializer_list<const char*> entries) {
    QList<AccountTotals> list;
    for (const char* e : entries) {
        const QStringList parts = QString::fromUtf8(e).split(QLatin1Char(':'));
        AccountTotals t{parts[0], 1, dec(parts[1].toLatin1().constData()), dec(parts[2].toLatin1().constData()), 0, {}};
        if (parts.size() > 3) {
            t.unsignedMovements = 1;
            t.unsignedAmount = dec(parts[3].toLatin1().constData());
        }
        list << t;
    }
    return list;
}

} // namespace

TEST(AccountBalance, NamesExactlyTheAccountsWhoseTotalsChanged) {
    const QString end = QStringLiteral("2020-11-01T08:15:03.020-05:00");
    struct Case {
        const char* name;
        QList<AccountTotals> before, after;
        QStringList lines;
    };
    const Case cases[] = {
        {"Unchanged, also with other places", totals({"1105:1.5:0", "2370:0:1.5"}), totals({"1105:1.50:0", "2370:0:1.5"}),
         {QStringLiteral("Sin cambios frente a la exportación anterior (2020-11-01T08:15:03.020-05:00)")}},
        {"One amount", totals({"1105:1234567.5:0", "2370:0:10"}), totals({"1105:1234567.75:0", "2370:0:10"}),
         {QStringLiteral("Cambios frente a la exportación anterior (2020-11-01T08:15:03.020-05:00): 1 cuenta"),
          QStringLiteral("  1105: débitos 1.234.567,50 → 1.234.567,75; créditos 0,00 → 0,00")}},
        {"Added and removed", totals({"1105:5:0", "2370:0:5"}), totals({"1105:5:0", "2380:0:5"}),
         {QStringLiteral("Cambios frente a la exportación anterior (2020-11-01T08:15:03.020-05:00): 2 cuentas"),
          QStringLiteral("  2370: débitos 0,00 → 0,00; créditos 5,00 → 0,00"),
          QStringLiteral("  2380: débitos 0,00 → 0,00; créditos 0,00 → 5,00")}},
        {"Everything new", {}, totals({"1105:1:2"}),
         {QStringLiteral("Cambios frente a la exportación anterior (2020-11-01T08:15:03.020-05:00): 1 cuenta"),
          QStringLiteral("  1105: débitos 0,00 → 1,00; créditos 0,00 → 2,00")}},
        // A movement of no nature moved to another account changes both, in neither total;
        // the line names such amounts only where either side has any.
        {"No nature moved", totals({"1105:5:0", "2505:0:0:0.05"}), totals({"1105:5:0:0", "2510:0:0:0.05"}),
         {QStringLiteral("Cambios frente a la exportación anterior (2020-11-01T08:15:03.020-05:00): 2 cuentas"),
          QStringLiteral("  2505: débitos 0,00 → 0,00; créditos 0,00 → 0,00; sin naturaleza 0,05 → 0,00"),
          QStringLiteral("  2510: débitos 0,00 → 0,00; créditos 0,00 → 0,00; sin naturaleza 0,00 → 0,05")}},
        // An account holding a line break stays on its own line.
        {"Control characters", totals({"11\n05:1:0"}), totals({"11\n05:2:0"}),
         {QStringLiteral("Cambios frente a la exportación anterior (2020-11-01T08:15:03.020-05:00): 1 cuenta"),
          QStringLiteral("  11\\n05: débitos 1,00 → 2,00; créditos 0,00 → 0,00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeLines(end, accountChanges(c.before, c.after), QLatin1Char(','), QLatin1Char('.')), c.lines);
    }
}
