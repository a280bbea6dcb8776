#include "runtime/ExactDecimal.h"
#include "runtime/RunSummary.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {

ExactDecimal dec(const char* text, QChar sep = QLatin1Char('.')) {
    ExactDecimal d;
    EXPECT_TRUE(ExactDecimal::parse(QString::fromLatin1(text), sep, d)) << text;
    return d;
}

} // namespace

// Amount texts as the files write them (either separator, exponent forms of very small and
// very large amounts) read back exactly and print in the regional form.
TEST(ExactDecimal, ReadsWrittenAmountsAndFormatsThemRegionally) {
    struct Case { const char* text; char sep; const char* point; const char* comma; };
    const Case cases[] = {
        {"150000", '.', "150,000.00", "150.000,00"},
        {"948863,09", ',', "948,863.09", "948.863,09"},
        {"-12.5", '.', "-12.50", "-12,50"},
        {" 7 ", '.', "7.00", "7,00"},
        {"", '.', "0.00", "0,00"},
        {"1E-6", '.', "0.000001", "0,000001"},
        {"1,23456789012346E15", ',', "1,234,567,890,123,460.00", "1.234.567.890.123.460,00"},
        {"1E16", '.', "10,000,000,000,000,000.00", "10.000.000.000.000.000,00"},
        {"0.125", '.', "0.125", "0,125"},
        {"-0", '.', "0.00", "0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ExactDecimal d = dec(c.text, QLatin1Char(c.sep));
        EXPECT_EQ(d.format(QLatin1Char('.'), QLatin1Char(',')), QString::fromLatin1(c.point));
        EXPECT_EQ(d.format(QLatin1Char(','), QLatin1Char('.')), QString::fromLatin1(c.comma));
    }
    EXPECT_EQ(dec("1234.5").format(QLatin1Char('.'), QChar()), QStringLiteral("1234.50"));  // no grouping

    for (const char* bad : {"doce", "1..2", "1.2.3", "1E", "1,000", "--1", "1 2", "."}) {
        SCOPED_TRACE(bad);
        ExactDecimal d = dec("5");
        EXPECT_FALSE(ExactDecimal::parse(QString::fromLatin1(bad), QLatin1Char('.'), d));
        EXPECT_EQ(d, dec("5"));  // untouched
    }
}

// The reason for the type: what a float accumulator gets wrong comes out exact.
TEST(ExactDecimal, SumsExactlyWhereFloatsDrift) {
    ExactDecimal sum;
    double floatSum = 0;
    for (int i = 0; i < 1000000; ++i) {
        sum += dec("0.01");
        floatSum += 0.01;
    }
    EXPECT_EQ(sum.format(QLatin1Char('.'), QChar()), QStringLiteral("10000.00"));
    EXPECT_NE(floatSum, 10000.0);

    EXPECT_TRUE((dec("0.1") + dec("0.2") - dec("0.3")).isZero());
    EXPECT_EQ(dec("1.5"), dec("1.50"));
    EXPECT_EQ((dec("2") - dec("2.25")).sign(), -1);
}

// Past 38 digits a value is marked, never wrapped or rounded, and the mark sticks.
TEST(ExactDecimal, ValuesBeyondItsDigitsAreMarkedOutOfRange) {
    EXPECT_TRUE(dec("1E38").outOfRange());
    EXPECT_FALSE(dec("9.9999999999999E37").outOfRange());
    EXPECT_TRUE(dec("123456789012345678901234567890123456789").outOfRange());

    ExactDecimal tiny = dec("1E-300");  // fine alone
    EXPECT_FALSE(tiny.outOfRange());
    ExactDecimal sum = dec("1") + tiny;  // but 301 places and a unit do not fit
    EXPECT_TRUE(sum.outOfRange());
    sum += dec("1");
    EXPECT_TRUE(sum.outOfRange());
    EXPECT_FALSE(sum.isZero());
    EXPECT_EQ(sum.format(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("fuera de rango"));
}

TEST(RunSummary, CountsOnlyMovementsOfCompletedFiles) {
    RunSummary s;
    s.written(u"100,10", QLatin1Char(','), true);
    s.written(u"100,1", QLatin1Char(','), false);
    s.failed();
    s.confirm();  // the first file is complete
    s.written(u"5", QLatin1Char(','), true);  // in a file that is never completed
    s.close(5);
    EXPECT_EQ(s.writtenCount(), 2);
    EXPECT_EQ(s.failedCount(), 1);
    EXPECT_EQ(s.leftOutCount(), 2);  // the pending one and the one never reached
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
        s.written(QString::fromLatin1(c.debit), QLatin1Char('.'), true);
        s.written(QString::fromLatin1(c.credit), QLatin1Char('.'), false);
        s.confirm();
        s.replaced(c.replaced);
        s.close(2);
        EXPECT_EQ(s.line(QLatin1Char('.'), QLatin1Char(','), c.dryRun), QString::fromUtf8(c.line));
    }
    RunSummary one;
    one.written(u"", QLatin1Char('.'), false);  // no amount adds nothing
    one.confirm();
    one.close(1);
    EXPECT_EQ(one.line(QLatin1Char('.'), QLatin1Char(',')),
              QStringLiteral("Resumen: 1 movimiento escrito, 0 con errores; débitos 0.00; créditos 0.00; diferencia 0.00"));
}
