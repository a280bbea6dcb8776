/*
 * Checks the totals of a run as RunSummary gathers them and the line it prints. Movements go in
 * through written and stay pending until confirm marks their file as complete; close then receives
 * the number of movements the run had, from which those left out are known. The tests read the
 * counters, the text from line and the balance per account, and compare amounts as ExactDecimal so
 * that no cent is lost to binary rounding.
 */
#include "runtime/ExactDecimal.h"
#include "runtime/RunSummary.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {

// Turns a literal into an exact amount for the comparisons. A text that cannot be parsed fails the
// test and is named in the message, but the caller still gets d back and goes on.
ExactDecimal dec(const char* text, QChar sep = QLatin1Char('.')) {
    ExactDecimal d;
    EXPECT_TRUE(ExactDecimal::parse(QString::fromLatin1(text), sep, d)) << text;
    return d;
}

} // namespace

TEST(RunSummary, CountsOnlyMovementsOfCompletedFiles) {
    RunSummary s;
    s.written(u"100,10", QLatin1Char(','), true, QString());
    s.written(u"100,1", QLatin1Char(','), false, QString());
    s.failed();
    s.confirm();  // the first file is complete
    s.written(u"5", QLatin1Char(','), true, QString());  // in a file that is never completed
    // Five movements in all: two were confirmed and one failed, which leaves 5 - 2 - 1 = 2 as left
    // out.
    s.close(5);
    EXPECT_EQ(s.writtenCount(), 2);
    EXPECT_EQ(s.failedCount(), 1);
    EXPECT_EQ(s.leftOutCount(), 2);  // the pending one and the one never reached
    // Amounts are compared by value, so the 100,10 that was written equals 100.1.
    EXPECT_EQ(s.debits(), dec("100.1"));
    EXPECT_EQ(s.line(QLatin1Char(','), QLatin1Char('.')),
              QStringLiteral("Resumen: 2 movimientos escritos, 2 omitidos, 1 con errores; débitos 100,10; créditos 100,10; "
                             "diferencia 0,00"));
}

TEST(RunSummary, TheLineNamesAnUnbalancedRunAndADryRun) {
    struct Case { const char* debit; const char* credit; bool dryRun; const char* line; int replaced = 0; };
    const Case cases[] = {
        {"1234567.89", "1234567.94", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 1,234,567.89; créditos 1,234,567.94; descuadre -0.05"},
        {"10", "9.999", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 10.00; créditos 9.999; descuadre 0.001"},
        {"10", "10", true,
         "Resumen (ensayo): 2 movimientos a escribir, 0 con errores; débitos 10.00; créditos 10.00; diferencia 0.00"},
        // characters written as "?" end the run with errors: the line says so
        {"10", "10", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 10.00; créditos 10.00; diferencia 0.00; "
         "3 caracteres escritos como ?", 3},
        {"10", "10", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 10.00; créditos 10.00; diferencia 0.00; "
         "1 carácter escrito como ?", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunSummary s;
        s.written(QString::fromLatin1(c.debit), QLatin1Char('.'), true, QString());
        s.written(QString::fromLatin1(c.credit), QLatin1Char('.'), false, QString());
        s.confirm();
        // Zero replaced characters add nothing to the line; the first three cases rely on it.
        s.replaced(c.replaced);
        // Both movements were written, so none is left out and the line has no "omitidos" part at
        // all.
        s.close(2);
        EXPECT_EQ(s.line(QLatin1Char('.'), QLatin1Char(','), c.dryRun), QString::fromUtf8(c.line));
    }
    // A single movement also checks the singular wording, "1 movimiento escrito".
    RunSummary one;
    one.written(u"", QLatin1Char('.'), false, QString());  // no amount adds nothing
    one.confirm();
    one.close(1);
    EXPECT_EQ(one.line(QLatin1Char('.'), QLatin1Char(',')),
              QStringLiteral("Resumen: 1 movimiento escrito, 0 con errores; débitos 0.00; créditos 0.00; diferencia 0.00"));
}

// The balance per account holds what the totals hold: completed files only, each account
// once, in account order, whatever order the movements came in.
TEST(RunSummary, BalancesEachAccountOfCompletedFiles) {
    // The amounts 0,1 and 0,2 must add up to exactly 0.3, which binary doubles would miss. Account
    // 51050 begins with 5105 and must still get an entry of its own, placed after it.
    RunSummary s;
    const QChar sep = QLatin1Char(',');
    s.written(u"0,1", sep, true, QStringLiteral("5105"));
    s.written(u"10", sep, false, QStringLiteral("2370"));
    s.written(u"0,2", sep, true, QStringLiteral("5105"));
    s.written(u"3", sep, false, QStringLiteral("51050"));
    s.confirm();
    s.written(u"7", sep, false, QStringLiteral("5105"));
    // The second confirm adds only what came in since the first, so the earlier movements are not
    // counted twice: 5105 ends with three movements, not five.
    s.confirm();
    s.written(u"99", sep, true, QStringLiteral("9999"));  // in a file never completed
    s.close(6);

    const QList<AccountTotals> accounts = s.accounts();
    ASSERT_EQ(accounts.size(), 3);
    const struct { const char* account; int64_t movements; const char* debits; const char* credits; } expected[] = {
        {"2370", 1, "0", "10"}, {"5105", 3, "0.3", "7"}, {"51050", 1, "0", "3"}};
    // Adding the accounts up again must give the run's own totals, so an amount missing from one
    // side or counted twice shows here.
    ExactDecimal debits, credits;
    int64_t movements = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].account);
        EXPECT_EQ(accounts[i].account, QString::fromLatin1(expected[i].account));
        EXPECT_EQ(accounts[i].movements, expected[i].movements);
        EXPECT_EQ(accounts[i].debits, dec(expected[i].debits));
        EXPECT_EQ(accounts[i].credits, dec(expected[i].credits));
        debits += accounts[i].debits;
        credits += accounts[i].credits;
        movements += accounts[i].movements;
    }
    EXPECT_EQ(debits, s.debits());
    EXPECT_EQ(credits, s.credits());
    EXPECT_EQ(movements, s.writtenCount());
}

// A movement of no nature is written and counted apart: in the account's movements, in
// neither total, named after the difference and before the characters written as "?".
TEST(RunSummary, MovementsOfNoNatureAreInNeitherTotal) {
    using N = RunSummary::Nature;
    // This test passes the nature as an enumerator because a bool can say only debit or credit.
    RunSummary s;
    s.written(u"10", QLatin1Char('.'), N::Debit, QStringLiteral("1105"));
    s.written(u"10", QLatin1Char('.'), N::Credit, QStringLiteral("2370"));
    s.written(u"0.05", QLatin1Char('.'), N::None, QStringLiteral("2505"));
    s.written(u"1000", QLatin1Char('.'), N::None, QStringLiteral("2505"));
    s.confirm();
    s.written(u"7", QLatin1Char('.'), N::None, QStringLiteral("2505"));  // in a file never completed
    s.replaced(1);
    // Five movements with four confirmed leave the pending one as the single "omitido"; its amount
    // of 7 stays out of the 1,000.05.
    s.close(5);
    EXPECT_EQ(s.unsignedCount(), 2);
    EXPECT_EQ(s.unsignedAmount(), dec("1000.05"));
    EXPECT_EQ(s.line(QLatin1Char('.'), QLatin1Char(',')),
              QStringLiteral("Resumen: 4 movimientos escritos, 1 omitido, 0 con errores; débitos 10.00; créditos 10.00; "
                             "diferencia 0.00; 2 sin naturaleza por 1,000.05; 1 carácter escrito como ?"));
    const QList<AccountTotals> accounts = s.accounts();
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[2].account, QStringLiteral("2505"));
    EXPECT_EQ(accounts[2].movements, 2);
    EXPECT_EQ(accounts[2].unsignedMovements, 2);
    EXPECT_EQ(accounts[2].unsignedAmount, dec("1000.05"));
    EXPECT_TRUE(accounts[2].debits.isZero() && accounts[2].credits.isZero());
    // An account with only signed movements reports none without nature, so the count belongs to
    // the account and not to the run.
    EXPECT_EQ(accounts[0].unsignedMovements, 0);
}
