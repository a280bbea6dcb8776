#include "runtime/ExactDecimal.h"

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
    // Digits and sums whose next step would not fit even in the 128 bits of the sum.
    EXPECT_TRUE(dec("22222222222222222222222222222222222222222").outOfRange());
    EXPECT_TRUE((dec("9.9999999999999E37") + dec("0.1")).outOfRange());

    ExactDecimal tiny = dec("1E-300");  // fine alone
    EXPECT_FALSE(tiny.outOfRange());
    ExactDecimal sum = dec("1") + tiny;  // but 301 places and a unit do not fit
    EXPECT_TRUE(sum.outOfRange());
    sum += dec("1");
    EXPECT_TRUE(sum.outOfRange());
    EXPECT_FALSE(sum.isZero());
    EXPECT_EQ(sum.format(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("fuera de rango"));
}
