#include "runtime/TrialBalance.h"

#include <gtest/gtest.h>

using namespace rt;

// The amount forms where a misreading would be silent: which separator is decimal, which
// groups, and what is refused rather than guessed. (The command's own cases are in
// tests/runner/TestConciliar.cpp.)
TEST(TrialBalance, ReadsAmountsTheWayBooksWriteThem) {
    struct Case {
        const char* text;
        char decimal;   // the regional decimal separator; grouping is the other of "." and ","
        const char* read;  // nullptr: refused
    };
    const Case cases[] = {
        {"1,500", '.', "1500.00"},
        {"1,500", ',', "1.50"},
        {"1.500", ',', "1.50"},  // the point is always decimal when it stands alone
        {"1.500.000", ',', "1500000.00"},
        {"1.234.567,891", '.', "1234567.891"},
        {"1,234,567.891", ',', "1234567.891"},
        {"1 234 567,5", ',', "1234567.50"},
        {"1\u00a0234,5", ',', "1234.50"},
        {"1'234.50", '.', "1234.50"},
        {"  -0.01 ", '.', "-0.01"},
        {"\u22125", '.', "-5.00"},
        {"(1,234.00)", '.', "-1234.00"},
        {"($ 12)", '.', "-12.00"},
        {"-COP 12", '.', "-12.00"},
        {"COP -12", '.', "-12.00"},
        {"12 €", ',', "12.00"},
        {"+7", '.', "7.00"},
        {"", '.', "0.00"},
        {"-", '.', "0.00"},
        {"1,5", '.', nullptr},
        {"12,34,567", '.', nullptr},
        {"1234,567.5", '.', nullptr},
        {"1.2,3", '.', nullptr},
        {"1,,5", '.', nullptr},
        {".5", '.', nullptr},
        {"5.", '.', nullptr},
        {"(-5)", '.', nullptr},
        {"--5", '.', nullptr},
        {"(5", '.', nullptr},
        {"5-", '.', nullptr},
        {"1E5", '.', nullptr},
        {"USD 5 USD", '.', nullptr},
        {"COP", '.', nullptr},
        {"123456789012345678901234567890123456789", '.', nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QChar decimal = QLatin1Char(c.decimal);
        const QChar thousands = QLatin1Char(c.decimal == '.' ? ',' : '.');
        ExactDecimal d;
        const bool ok = parseBookAmount(QString::fromUtf8(c.text), decimal, thousands, d);
        EXPECT_EQ(ok, c.read != nullptr);
        if (ok && c.read) {
            EXPECT_EQ(d.format(QLatin1Char('.'), QChar()), QString::fromLatin1(c.read));
        }
    }
}
