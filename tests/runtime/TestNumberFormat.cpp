/*
 * Checks the conversions between numbers and text, together with the rounding helpers they go
 * with, mostly from tables of a value and its expected text. Separators are passed as arguments,
 * so one value can be checked under both point and comma. Two randomised tests compare the general
 * form with referenceGeneral, which builds the same text from the C library's conversion, and the
 * last test compares FloatToStrSepInto with FloatToStrSep. The random engines have constant seeds,
 * so a failing value turns up again on the next run.
 */
#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace rt;

// The general form keeps 15 significant digits: 123456789012345.6 has 16, so it is rounded to
// 123456789012346. The other edges are where the exponent starts: 999999999999999 is still written
// out while 1e15 is not, and 1e-5 is still 0.00001 while 1e-6 becomes 1E-6. Negative zero loses
// its sign.
TEST(NumberFormat, GeneralFormOfAwkwardDoubles) {
    struct Case { double v; const char* point; const char* comma; };
    const Case cases[] = {
        {0.1 + 0.2, "0.3", "0,3"},
        {1e-5, "0.00001", "0,00001"},
        {1.5e-6, "1.5E-6", "1,5E-6"},
        {1e-6, "1E-6", "1E-6"},
        {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
        {-0.0, "0", "0"},
        {0.0, "0", "0"},
        {1e15, "1E15", "1E15"},
        {999999999999999.0, "999999999999999", "999999999999999"},
        {123456789012345.6, "123456789012346", "123456789012346"},
        {12.5, "12.5", "12,5"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3, "0.666666666666667", "0,666666666666667"},
        {-1234567.891, "-1234567.891", "-1234567,891"},
        {100, "100", "100"},
        {0.000123, "0.000123", "0,000123"},
        {1e20, "1E20", "1E20"},
        {-2.5e-7, "-2.5E-7", "-2,5E-7"},
        {9.9999999999999999, "10", "10"},
        {0.1, "0.1", "0,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point);
        EXPECT_EQ(FloatToStrSep(c.v, QLatin1Char('.')), QString::fromUtf8(c.point));
        EXPECT_EQ(FloatToStrSep(c.v, QLatin1Char(',')), QString::fromUtf8(c.comma));
    }
}

// What a screen shows of an amount: the general form's digits, grouped only without exponent.
TEST(NumberFormat, GroupedGeneralFormKeepsTheDigitsOfTheGeneralForm) {
    struct Case { double v; const char* grouped; };
    const Case cases[] = {
        {1234567890123456.0, "1.23456789012346E15"},
        {123456789.12345679, "123,456,789.123457"},
        {1e-6, "1E-6"},
        {-1234567.891, "-1,234,567.891"},
        {-123456.5, "-123,456.5"},
        {999, "999"},
        {1000, "1,000"},
        {0, "0"},
        {0.01, "0.01"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grouped);
        const QString grouped = FloatToStrGrouped(c.v, QLatin1Char('.'), QLatin1Char(','));
        EXPECT_EQ(grouped, QString::fromUtf8(c.grouped));
        // Taking the groups out must give back the general form exactly, so grouping may only
        // insert separators and never round again. 123456789.12345679 becomes 123,456,789.123457
        // because the fifteen digits were settled before grouping.
        EXPECT_EQ(QString(grouped).remove(QLatin1Char(',')), FloatToStrSep(c.v, QLatin1Char('.')));
    }
    // A null QChar as thousands separator means no grouping at all, not a null character between
    // the groups.
    EXPECT_EQ(FloatToStrGrouped(1234567.5, QLatin1Char(','), QChar()), QStringLiteral("1234567,5"));
}

// The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
// 1.00; the expected 1.01 requires rounding the decimal digits. The section of a mask is chosen by
// the rounded value: 0.001 under two decimals is zero, so the third section, "cero", applies.
// Digits fill the places from the right around literals, which turns 123 under 00-00 into 01-23.
TEST(NumberFormat, PictureMasks) {
    struct Case { const char* mask; double v; const char* point; const char* comma; };
    const Case cases[] = {
        {"0.00", 2.345, "2.35", "2,35"},        // halves away from zero on the decimal form
        {"0.00", 1.005, "1.01", "1,01"},
        {"0.00", -2.345, "-2.35", "-2,35"},
        {"0.00", 2.456, "2.46", "2,46"},
        {"0", 2.5, "3", "3"},
        {"0", -2.5, "-3", "-3"},
        {"0", 0.4, "0", "0"},
        {"000", 5, "005", "005"},
        {"#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
        {"#,##0", 999.5, "1,000", "1.000"},
        {"#,##0", 0, "0", "0"},
        {"#.##", 0, "", ""},
        {"#.##", 1.5, "1.5", "1,5"},
        {"0.0#", 1.5, "1.5", "1,5"},
        {"0.0#", 1.456, "1.46", "1,46"},
        {"\"$\"0.00", 5, "$5.00", "$5,00"},
        {"0.00;(0.00)", -5, "(5.00)", "(5,00)"},
        {"0.00;(0.00);\"cero\"", 0.001, "cero", "cero"},
        {"00-00", 123, "01-23", "01-23"},
        {"0.00", 0.0, "0.00", "0,00"},
        {"0.000E+00", 12345, "1.235E+04", "1,235E+04"},
        {"0.00", 1e15, "1000000000000000.00", "1000000000000000,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.v);
        EXPECT_EQ(FormatFloatSep(QString::fromUtf8(c.mask), c.v, QLatin1Char('.'), QLatin1Char(',')), QString::fromUtf8(c.point));
        // The mask is the same in both calls: inside it the point and the comma are fixed symbols
        // for decimals and grouping, and the arguments alone decide which characters are written.
        EXPECT_EQ(FormatFloatSep(QString::fromUtf8(c.mask), c.v, QLatin1Char(','), QLatin1Char('.')), QString::fromUtf8(c.comma));
    }
}

// Blanks around the number, a sign, an exponent and a missing digit on one side of the separator
// are accepted. A thousands separator is refused rather than skipped, so "1,234.5" is no number
// even where the point is decimal.
TEST(NumberFormat, ReadsNumbersUnderTheDecimalSeparator) {
    struct Case { const char* text; QChar sep; bool ok; double v; };
    const Case cases[] = {
        {"12.5", QLatin1Char('.'), true, 12.5}, {"12,5", QLatin1Char(','), true, 12.5},
        {"12,5", QLatin1Char('.'), false, 0},   {"1,234.5", QLatin1Char('.'), false, 0},
        {" -3 ", QLatin1Char('.'), true, -3},   {"+4", QLatin1Char('.'), true, 4},
        {"1E3", QLatin1Char('.'), true, 1000},  {"1e-2", QLatin1Char(','), true, 0.01},
        {".5", QLatin1Char('.'), true, 0.5},    {"5.", QLatin1Char('.'), true, 5},
        {"abc", QLatin1Char('.'), false, 0},    {"", QLatin1Char('.'), false, 0},
        {"1E", QLatin1Char('.'), false, 0},     {"-", QLatin1Char('.'), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that no case expects, so a conversion that reports success without
        // storing a result fails the comparison below.
        Extended v = -99;
        EXPECT_EQ(TryStrToFloatSep(QString::fromUtf8(c.text), c.sep, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(double(v), c.v);
        }
    }
}

// Leading blanks are accepted but trailing ones are not, and both $ and 0x introduce hexadecimal.
// The range ends are tested from both sides: 2147483647 is read and 2147483648 is refused instead
// of wrapping round to a negative number.
TEST(NumberFormat, StrictIntegerConversion) {
    struct Case { const char* text; bool ok; int32_t v; };
    const Case cases[] = {
        {"800", true, 800}, {"-600", true, -600}, {" 12", true, 12}, {"+7", true, 7}, {"$FF", true, 255},
        {"0x10", true, 16}, {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"12 ", false, 0}, {"12.0", false, 0}, {"abc", false, 0},
        {"", false, 0}, {"-", false, 0}, {"1e3", false, 0}, {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = -1;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.v);
        } else {
            // StrToInt must refuse the same texts by throwing. ADD_FAILURE is reached only when it
            // returns normally, and an exception of another type leaves the handler and fails the
            // test.
            try {
                StrToInt(QString::fromUtf8(c.text));
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                // The message quotes the text as it was given, blanks included, so "12 " appears
                // with its trailing blank.
                EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(c.text)));
            }
        }
    }
}

// 999.995 at two decimals checks that the carry runs through the whole number, up to 1000. Trunc
// cuts toward zero and Frac keeps the sign, so -2.7 splits into -2 and -0.7 and the two parts add
// up to the value again.
TEST(NumberFormat, RoundingHelpers) {
    EXPECT_DOUBLE_EQ(double(RoundHalfAwayFromZero(2.345, 2)), 2.35);
    EXPECT_DOUBLE_EQ(double(RoundHalfAwayFromZero(-2.5, 0)), -3);
    EXPECT_DOUBLE_EQ(double(RoundHalfAwayFromZero(0.4, 0)), 0);
    EXPECT_DOUBLE_EQ(double(RoundHalfAwayFromZero(999.995, 2)), 1000);
    EXPECT_EQ(RoundHalfToEven(2.5L), 2);   // banker's, as the platform's Round
    EXPECT_EQ(RoundHalfToEven(3.5L), 4);
    EXPECT_EQ(Trunc(-2.7L), -2);
    EXPECT_NEAR(double(Frac(-2.7L)), -0.7, 1e-12);
}

namespace {
// Reference general form through the C library's correctly rounded 15-digit conversion.
QString referenceGeneral(double v) {
    // Negative zero compares equal to 0, so it leaves here too, without a sign.
    if (v == 0) return QStringLiteral("0");
    char buf[64];
    // One digit before the point and fourteen after it make the 15 significant digits. 12.5 gives
    // 1.25000000000000e+01, which splits into the mantissa and e = 1; the sign is put back later
    // from v itself.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    std::string mant(buf, std::strchr(buf, 'e'));
    const int e = std::atoi(std::strchr(buf, 'e') + 1);
    std::string digits;
    // Without the point, and then without its trailing zeros, the mantissa of 12.5 is reduced to
    // the digits 125; e alone now says where the point belongs.
    for (char c : mant) if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = v < 0 ? "-" : "";
    // Exponent form starts at e = 15 and below e = -5, so 1e15 is written 1E15 while 1e-5 is still
    // written 0.00001.
    if (e + 1 > 15 || e < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(e);
    } else if (e >= 0) {
        // The whole part takes e + 1 digits: 125 with e = 1 splits into 12 and 5. When the
        // stripped zeros leave too few, as for 100 with the digit 1 and e = 2, zeros are added
        // back before the point.
        std::string ip = digits.substr(0, std::min<size_t>(digits.size(), size_t(e) + 1));
        while (ip.size() < size_t(e) + 1) ip += '0';
        out += ip;
        if (digits.size() > size_t(e) + 1) out += "." + digits.substr(size_t(e) + 1);
    } else {
        // 0.000123 has the digits 123 and e = -4, so three zeros go between the point and the
        // digits.
        out += "0." + std::string(size_t(-e - 1), '0') + digits;
    }
    return QString::fromStdString(out);
}
} // namespace

TEST(NumberFormat, GeneralFormAgreesWithCorrectlyRoundedConversion) {
    // Random magnitudes and the neighbours of decimal ties: the fast path must never differ.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> exp10(-8, 17);
    for (int i = 0; i < 200000; ++i) {
        double v = mant(rng) * std::pow(10.0, exp10(rng));
        // Small magnitudes round to 0 here, so zero is compared as well, and negative zero when
        // the next line changes the sign.
        if (i % 3 == 0) v = std::round(v * 100) / 100;  // amounts with cents
        if (i % 5 == 0) v = -v;
        const QString got = FloatToStrSep(v, QLatin1Char('.'));
        const QString want = referenceGeneral(v);
        if (got != want) {
            ADD_FAILURE() << std::setprecision(17) << v << ": " << got.toStdString() << " != " << want.toStdString();
            // Stops at the first difference; a fault in the format could otherwise report
            // thousands of values. Seventeen digits are enough to identify the double.
            break;
        }
    }
}

TEST(NumberFormat, FewDecimalsGiveTheGeneralForm) {
    // Values of up to four decimals are written without the decimal round trip: on a large
    // set of them, of every size the shortcut takes and past it, and of their neighbouring
    // doubles (which need more digits), the text is the general form's.
    std::mt19937_64 rng(2027);
    std::uniform_int_distribution<int> decimales(1, 4), cifras(1, 16);
    const double pot[] = {1, 10, 100, 1000, 10000};
    for (int i = 0; i < 400000; ++i) {
        const int k = decimales(rng);
        std::uniform_int_distribution<int64_t> entero(0, int64_t(std::pow(10.0, cifras(rng))));
        // The number of decimals indexes the power of ten: 12345 with k = 2 gives 123.45. Odd
        // rounds are negative.
        const double v = double(entero(rng)) / pot[k] * (i % 2 ? -1 : 1);
        if (v == 0) continue;  // its neighbours are subnormal, outside the 15 digits of the reference
        // nextafter gives the adjacent double above and below v. The triple and the seventh add
        // values that no longer have few decimals.
        for (const double w : {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300), v * 3, v / 7}) {
            const QString got = FloatToStrSep(w, QLatin1Char('.'));
            if (got != referenceGeneral(w)) {
                ADD_FAILURE() << std::setprecision(17) << w << ": " << got.toStdString()
                              << " != " << referenceGeneral(w).toStdString();
                // Leaves the whole test, not just the inner loop, so the edge values below are not
                // tried after a mismatch.
                return;
            }
        }
    }
    // The edges: the shortcut's bound, the smallest decimals, ties of the last digit.
    for (const double w : {99999999999.9999, 1e11 - 0.5, 1e11 + 0.5, 0.0001, -0.0001, 0.00015, 0.1 + 0.2, 0.3,
                           1.0005, 2.675, 1234567.891, 0.5, -0.25})
        EXPECT_EQ(FloatToStrSep(w, QLatin1Char(',')), referenceGeneral(w).replace(QLatin1Char('.'), QLatin1Char(',')))
            << std::setprecision(17) << w;
}

TEST(NumberFormat, GeneralFormIntoAFieldGivesTheSameText) {
    // Written over what the field held (longer, shorter, shared with a copy kept elsewhere):
    // the same text as FloatToStrSep, and the copy untouched.
    std::vector<double> values = {0.0, -0.0, 0.1 + 0.2, 1e15, 1e15 + 1, -1e15, 999999999999999.0, 1e-5, 1e-6, 4.9e-324,
                                  -2.5e-7, 123456789012345678.0, 1.0 / 3, -1234567.891, 1e308, -1e308,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> exp10(-12, 20);
    for (int i = 0; i < 100000; ++i) {
        double v = mant(rng) * std::pow(10.0, exp10(rng));
        if (i % 3 == 0) v = std::round(v * 100) / 100;
        if (i % 2 == 0) v = -v;
        values.push_back(v);
    }
    for (const QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        QString campo = QStringLiteral("a previous, much longer text of the field");
        for (size_t i = 0; i < values.size(); ++i) {
            const QString copia = campo;  // a reader still holding the previous text
            const QString antes = copia;
            FloatToStrSepInto(values[i], sep, campo);
            const QString want = FloatToStrSep(values[i], sep);
            if (campo != want || copia != antes) {
                ADD_FAILURE() << std::setprecision(17) << values[i] << ": " << campo.toStdString() << " != "
                              << want.toStdString();
                // Ends only this separator's pass; the other separator is still tried from a fresh
                // long text.
                break;
            }
            // Emptying the field after odd entries makes the next call start from a null string,
            // while the call after that meets the text of the previous value.
            if (i % 2 == 1) campo = QString();  // also from a field with no room yet
        }
    }
}
