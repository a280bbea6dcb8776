/*
 * Exercises fitting text to a width, turning numbers into text and back, several rounding rules,
 * number and date tests on variants, and the intersection of two ranges. Tests that depend on
 * decimal or grouping separators or on the date format run on NumerosTest, which writes regional
 * settings before each test and can switch them halfway; later library calls follow the new
 * settings. Most tests run a table of cases through one function, and the rounding rules differ
 * between functions, above all for negative values, so an expected value from one table does not
 * carry over to another.
 */
#include "library/Numeros.h"

#include "testmain/TestSupport.h"
#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

namespace {

using rt::Variant;

// Absorbs the difference between a decimal fraction and its binary form after narrowing to double,
// yet stays far below the smallest step tested, 0.001.
constexpr double kTol = 1e-9;

// Separators fixed by the test, not by the machine's locale.
class NumerosTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\nSeparadorDecimal=.\nSeparadorMiles=,\n");
    }
    // Swaps both separators together so that decimal and grouping marks never coincide. It
    // rewrites the settings, so it affects the calls made after it until the test ends.
    void comaDecimal() {
        settings.writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\nSeparadorDecimal=,\nSeparadorMiles=.\n");
    }
    qvtest::SettingsDir settings;
};

TEST(CorregirLongitud, FitsTheTextToTheWidth) {
    struct Case { int16_t width; const char* text; char trunc, fill, just; const char* expected; };
    const Case cases[] = {
        {5, "123", 'D', '0', 'D', "00123"},
        {5, "123", 'D', ' ', 'I', "123  "},
        {3, "12345", 'D', '0', 'D', "123"},
        {3, "12345", 'I', '0', 'D', "345"},
        {2, "1", 'I', '0', 'D', "01"},
        {2, "123", 'I', '0', 'D', "23"},
        {3, "abc", 'x', '0', 'y', "abc"},
        {3, "12345", 'd', '0', 'D', ""},
        {5, "123", 'D', '0', 'd', ""},
        {5, "123", 'x', '*', 'I', "123**"},  // only the letter that applies is read
        {3, "12345", 'D', '0', 'x', "123"},
        {0, "abc", 'D', '0', 'D', ""},
        {-1, "abc", 'D', '0', 'D', ""},
        {-1, "abc", 'I', '0', 'D', ""},
        {-1, "", 'D', '0', 'D', ""},
        {0, "", 'x', '0', 'x', ""},
        {3, "", 'D', '0', 'D', "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " '" << c.text << "' " << c.trunc << c.fill << c.just);
        EXPECT_EQ(GnLibre::CorregirLongitud(c.width, QString::fromLatin1(c.text), QLatin1Char(c.trunc),
                                            QLatin1Char(c.fill), QLatin1Char(c.just)),
                  QString::fromLatin1(c.expected));
    }
}

TEST_F(NumerosTest, FormatearNumero) {
    struct Case { rt::Extended value; const char* sep; int16_t decimals; const char* expected; };
    // Halves go away from zero, so 2.345 gives "2,35" and -0.25 gives "-0.3", and a carry reaches
    // the whole part, so 2.996 gives "3,00". The separator is written even when no decimals
    // follow, hence "12,", and a negative count acts as zero. A value that rounds to zero loses
    // its minus sign, and thousands are not grouped.
    const Case cases[] = {
        {12.05L, ",", 2, "12,05"},
        {12, ",", 2, "12,00"},
        {12.7L, "", 2, "1270"},
        {-3.5L, ".", 1, "-3.5"},
        {2.996L, ",", 2, "3,00"},
        {12.3L, ",", 0, "12,"},
        {12.3L, ",", -1, "12,"},
        {12.5L, "", 0, "13"},
        {-2.5L, ",", 0, "-3,"},
        {2.345L, ",", 2, "2,35"},
        {0.05L, ",", 1, "0,1"},
        {-0.25L, ".", 1, "-0.3"},
        {-0.001L, ",", 2, "0,00"},
        {1234567.891L, ".", 2, "1234567.89"},
        {7, " y ", 3, "7 y 000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.value) << " '" << c.sep << "' " << c.decimals);
        EXPECT_EQ(GnLibre::FormatearNumero(c.value, QString::fromLatin1(c.sep), c.decimals),
                  QString::fromLatin1(c.expected));
    }
    // The separator is the caller's, not the locale's.
    comaDecimal();
    EXPECT_EQ(GnLibre::FormatearNumero(12.05L, QStringLiteral("."), 2), QStringLiteral("12.05"));
}

TEST_F(NumerosTest, FormatearFloatRoundsThroughTheMask) {
    // The value is written with the mask and that text is read back as a number, so the mask sets
    // the precision: 2.456 becomes "2.46" and then 2.46.
    EXPECT_NEAR(static_cast<double>(GnLibre::FormatearFloat(QStringLiteral("0.00"), 2.456L)), 2.46, kTol);
    EXPECT_NEAR(static_cast<double>(GnLibre::FormatearFloat(QStringLiteral("0"), 2.5L)), 3, kTol);
    EXPECT_NEAR(static_cast<double>(GnLibre::FormatearFloat(QStringLiteral("0.0"), -2.45L)), -2.5, kTol);
    // The grouping mask works here because the rounded 999.99 stays below a thousand and so holds
    // no grouping mark.
    EXPECT_NEAR(static_cast<double>(GnLibre::FormatearFloat(QStringLiteral("#,##0.00"), 999.994L)), 999.99, kTol);
    comaDecimal();
    // Writing and reading back follow the same settings, so the round trip also holds with a
    // decimal comma.
    EXPECT_NEAR(static_cast<double>(GnLibre::FormatearFloat(QStringLiteral("0.00"), 2.456L)), 2.46, kTol);
}

TEST_F(NumerosTest, FormatearFloatFailsWhenTheTextIsNoPlainNumber) {
    // The mask writes "1,234.50", and the grouping mark makes that text unreadable as a number.
    EXPECT_THROW(GnLibre::FormatearFloat(QStringLiteral("#,##0.00"), 1234.5L), rt::EConvertError);
    // grouping only shows once the rounded value reaches a thousand
    EXPECT_THROW(GnLibre::FormatearFloat(QStringLiteral("#,##0.00"), 999.999L), rt::EConvertError);
    // Literal text in the mask ends up in the written value, so reading it back fails whatever the
    // number is.
    EXPECT_THROW(GnLibre::FormatearFloat(QStringLiteral("0.00 \"Bs\""), 1), rt::EConvertError);
}

TEST_F(NumerosTest, FStFormatearFlotanteAlwaysWritesAPoint) {
    struct Case { rt::Extended value; const char* expected; };
    // No padding or grouping is added, and a very small value turns to exponent form: 0.0000015 is
    // written as "1.5E-6".
    const Case cases[] = {
        {12.5L, "12.5"}, {3, "3"}, {-0.1L, "-0.1"}, {1234567.25L, "1234567.25"}, {0.0000015L, "1.5E-6"},
    };
    // The same table runs under both settings, with the point first, because the switch to the
    // comma is not undone within the test.
    for (bool coma : {false, true}) {
        if (coma)
            comaDecimal();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (coma ? "comma " : "point ") << static_cast<double>(c.value));
            EXPECT_EQ(GnLibre::FStFormatearFlotante(c.value), QString::fromLatin1(c.expected));
        }
    }
}

TEST_F(NumerosTest, FormatFloatDefFallsBackToTheDefault) {
    const QString mask = QStringLiteral("0.00");
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant("abc"), 0), QStringLiteral("0.00"));
    // The default goes through the mask as well, so 1.5 comes out as "1.50".
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant::Null(), 1.5L), QStringLiteral("1.50"));
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant(2.456), 0), QStringLiteral("2.46"));
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant("12.5"), 0), QStringLiteral("12.50"));
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant(), 7), QStringLiteral("0.00")); // empty is 0
    EXPECT_EQ(GnLibre::FormatFloatDef(QStringLiteral("#,##0.00"), Variant(int32_t(1234567)), 0),
              QStringLiteral("1,234,567.00"));
    comaDecimal();
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant("abc"), 0), QStringLiteral("0,00"));
    // Text is read with the decimal separator in force, so "12,5" counts as a number only after
    // the switch. The double in the next check needs no reading, and the setting affects just its
    // output.
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant("12,5"), 0), QStringLiteral("12,50"));
    EXPECT_EQ(GnLibre::FormatFloatDef(mask, Variant(2.456), 0), QStringLiteral("2,46"));
}

TEST(RedondearFloat, RoundsToAPowerOfTen) {
    struct Case { rt::Extended value; int16_t power; double expected; };
    // The second value is an exponent of ten: 2 rounds to hundreds and -2 to two decimals.
    // Positive halves go up, so 1250 / 100 = 12.5 gives 13 and then 1300. Negative values just
    // lose their fraction: -1260 / 100 = -12.6 gives -12 and then -1200, and -0.5 gives 0.
    const Case cases[] = {
        {1250, 2, 1300},          {1249.99L, 2, 1200},     {2.346L, -2, 2.35},  {2.344L, -2, 2.34},
        {-1260, 2, -1200},        {-1240, 2, -1200},       {12.5L, 0, 13},      {12.4999L, 0, 12},
        {1234.5678L, -3, 1234.568}, {0, 2, 0},             {-0.5L, 0, 0},       {149, 2, 100},
        {150, 2, 200},            {0.125L, -2, 0.13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.value) << " 10^" << c.power);
        EXPECT_NEAR(static_cast<double>(GnLibre::RedondearFloat(c.value, c.power)), c.expected, kTol);
    }
}

TEST(RedondearValor, RoundsToAMultipleInTheGivenDirection) {
    using GnLibre::trNormal, GnLibre::trPorArriba, GnLibre::trPorAbajo;
    struct Case { rt::Extended value; int32_t multiple; GnLibre::TTipoRedondeo type; double expected; };
    // The quotient is rounded and multiplied back. 1234 / 50 = 24.68 becomes 25 for trNormal and
    // trPorArriba, giving 1250, and 24 for trPorAbajo, giving 1200. A half goes up under trNormal,
    // so 24.5 gives 1250, and an exact multiple stays put in all three directions.
    const Case cases[] = {
        {1234, 50, trNormal, 1250},    {1234, 50, trPorAbajo, 1200},  {1234, 50, trPorArriba, 1250},
        {1224, 50, trNormal, 1200},    {1225, 50, trNormal, 1250},    {1201, 50, trPorArriba, 1250},
        {1250, 50, trNormal, 1250},    {1250, 50, trPorArriba, 1250}, {1250, 50, trPorAbajo, 1250},
        {0.3L, 1, trNormal, 0},        {0.3L, 1, trPorArriba, 1},     {2.5L, 1, trNormal, 3},
        // a negative quotient keeps its value: no rounding at all
        {-1234, 50, trNormal, -1234},  {-1234, 50, trPorArriba, -1234}, {-1234, 50, trPorAbajo, -1234},
        {1234, -50, trNormal, 1234},   {0, 50, trPorArriba, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.value) << " / " << c.multiple << " type "
                                        << int(c.type));
        EXPECT_NEAR(static_cast<double>(GnLibre::RedondearValor(c.value, c.multiple, c.type)), c.expected, kTol);
    }
}

TEST(RedondearValor, ZeroMultipleIsADivisionByZero) {
    // Zero and a negative value are included because the error must come before the sign of the
    // quotient matters, and 0 / 0 has to raise the same exception as the others.
    for (rt::Extended value : {1234.0L, 0.0L, -5.0L}) {
        try {
            GnLibre::RedondearValor(value, 0, GnLibre::trNormal);
            ADD_FAILURE() << "no error for " << static_cast<double>(value);
        } catch (const rt::EZeroDivide& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Division by zero"));
        }
    }
}

TEST(RedondearVenez, LooksAheadAtTheThirdDecimal) {
    struct Case { rt::Extended value; double expected; };
    // Positive values are rounded twice, first to three decimals and then to two: 1.2346 becomes
    // 1.235 and then 1.24, while 1.2344 becomes 1.234 and then 1.23. The first step does not apply
    // to negative values, so -1.2346 gives -1.23, though -1.235 still gives -1.24.
    const Case cases[] = {
        {1.2346L, 1.24},  {1.2344L, 1.23},  {1.2349L, 1.24}, // a single rounding gives 1.23
        {2.9951L, 3.00},  {-1.2346L, -1.23}, {-1.235, -1.24}, {1.239L, 1.24},
        {1.2351L, 1.24},  {0, 0},            {2.5L, 2.5},     {7.994L, 7.99},
        {7.9951L, 8.00},  {1.996L, 2.00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.value));
        EXPECT_NEAR(static_cast<double>(GnLibre::RedondearVenez(c.value)), c.expected, kTol);
    }
}

TEST_F(NumerosTest, EsNumeroAndEsFecha) {
    // fecha -1: the date reading of that kind is not part of the contract
    struct Case { const char* name; Variant value; bool numero; int fecha; };
    // Null fails both tests, but an empty variant passes both. Numbers also pass as dates, and a
    // date passes as a number. Text has to be readable under the dd/mm/yyyy and decimal point
    // settings, and a date must exist in the calendar, so 31/02/2021 fails.
    const Case cases[] = {
        {"null", Variant::Null(), false, 0},
        {"empty", Variant(), true, 1},
        {"integer", Variant(int32_t(5)), true, 1},
        {"smallint", Variant(int16_t(-3)), true, 1},
        {"double", Variant(2.5), true, 1},
        {"currency", Variant::FromCurrency(123456), true, 1},
        {"date", Variant::FromDateTime(rt::EncodeDate(2021, 3, 5)), true, 1},
        {"boolean", Variant(true), true, -1},
        {"number text", Variant("12.5"), true, -1},
        {"date text", Variant("05/03/2021"), false, 1},
        {"impossible date text", Variant("31/02/2021"), false, 0},
        {"other text", Variant("abc"), false, 0},
        {"empty text", Variant(""), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnLibre::EsNumero(c.value), c.numero);
        if (c.fecha >= 0) {
            EXPECT_EQ(GnLibre::EsFecha(c.value), c.fecha == 1);
        }
    }
    comaDecimal();
    EXPECT_TRUE(GnLibre::EsNumero(Variant("12,5")));
    // The same text passed as a number in the table above; with the comma as decimal mark the
    // point no longer reads as one.
    EXPECT_FALSE(GnLibre::EsNumero(Variant("12.5")));
}

TEST(IntersecRangNum, IntersectsByTheVariantOrdering) {
    struct Case { Variant l1, r1, l2, r2; Variant lo, hi; };
    const Variant null = Variant::Null();
    // The result runs from the larger left end to the smaller right end: 1 to 10 and 5 to 20 give
    // 5 to 10. Ranges that share just one end give a single point, 5 to 5. Text is ordered
    // alphabetically, and a null left end sorts below the numbers, so the other left end wins.
    const Case cases[] = {
        {int32_t(1), int32_t(10), int32_t(5), int32_t(20), int32_t(5), int32_t(10)},
        {int32_t(1), int32_t(5), int32_t(5), int32_t(20), int32_t(5), int32_t(5)},
        {int32_t(5), int32_t(20), int32_t(1), int32_t(10), int32_t(5), int32_t(10)},
        {int32_t(1), int32_t(20), int32_t(5), int32_t(10), int32_t(5), int32_t(10)},
        {1.5, 2.5, int32_t(2), int32_t(3), int32_t(2), 2.5},
        {"b", "m", "a", "f", "b", "f"},
        {null, int32_t(10), int32_t(5), int32_t(20), int32_t(5), int32_t(10)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const GnLibre::TArrayVar r = GnLibre::IntersecRangNum(c.l1, c.r1, c.l2, c.r2);
        EXPECT_FALSE(r[0].IsNull());
        // Comparing as text ignores whether a bound came back as an integer or a double.
        EXPECT_EQ(rt::VarToStr(r[0]), rt::VarToStr(c.lo));
        EXPECT_EQ(rt::VarToStr(r[1]), rt::VarToStr(c.hi));
    }
    // When the larger left end exceeds the smaller right end, as 5 does 4, both bounds come back
    // null, so a caller can test either one.
    const Variant disjoint[][4] = {
        {int32_t(1), int32_t(4), int32_t(5), int32_t(20)},
        {int32_t(21), int32_t(30), int32_t(5), int32_t(20)},
        {"a", "c", "d", "f"},
    };
    for (const auto& d : disjoint) {
        const GnLibre::TArrayVar r = GnLibre::IntersecRangNum(d[0], d[1], d[2], d[3]);
        EXPECT_TRUE(r[0].IsNull());
        EXPECT_TRUE(r[1].IsNull());
    }
    // Text that cannot be read as a number has no order against an integer, so the comparison
    // raises an error instead of reporting an empty intersection.
    EXPECT_THROW(GnLibre::IntersecRangNum(Variant("abc"), int32_t(10), int32_t(5), int32_t(20)), rt::EVariantError);
}

} // namespace
