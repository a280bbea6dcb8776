/*
 * Fixes the rules of rt::Variant for conversion, ordering and arrays. Text converts by the
 * regional settings, so the first test writes its own before it converts anything. A default-made
 * Variant and Null differ throughout: the first reads as zero or empty text, while Null raises
 * EVariantError.
 */
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/Variant.h"

#include "testmain/TestSupport.h"

#include <gtest/gtest.h>

using namespace rt;

TEST(Variant, ConversionRules) {
    qvtest::SettingsDir settings;
    settings.writeTextos("[Regional]\nSeparadorDecimal=,\nSeparadorMiles=.\nFormatoFechaCorta=dd/mm/yyyy\n");
    EXPECT_EQ(Variant().AsDouble(), 0);
    EXPECT_EQ(Variant().AsString(), QString());
    EXPECT_EQ(Variant(QStringLiteral("12,5")).AsDouble(), 12.5);
    EXPECT_EQ(Variant(12.5).AsString(), QStringLiteral("12,5"));
    // True is -1, all bits set, not 1.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant(int16_t(-3)).AsString(), QStringLiteral("-3"));
    // The half is not rounded up.
    EXPECT_EQ(Variant(2.5).AsInteger(), 2);
    EXPECT_EQ(Variant(QStringLiteral("31/10/2020")).AsDateTime(), EncodeDate(2020, 10, 31));
    // FromCurrency takes the amount in ten-thousandths: 123456 / 10000 = 12.3456.
    EXPECT_EQ(Variant::FromCurrency(123456).AsDouble(), 12.3456);

    // Null fails every conversion but the null-tolerant text; bad text fails numbers.
    const Variant null = Variant::Null();
    EXPECT_THROW(null.AsDouble(), EVariantError);
    EXPECT_THROW(null.AsInteger(), EVariantError);
    EXPECT_THROW(null.AsDateTime(), EVariantError);
    EXPECT_THROW(null.AsString(), EVariantError);
    EXPECT_EQ(VarToStr(null), QString());
    EXPECT_THROW(Variant(QStringLiteral("abc")).AsDouble(), EVariantError);
    EXPECT_THROW(Variant(QStringLiteral("12.5")).AsDouble(), EVariantError);  // not the regional separator
    EXPECT_THROW(Variant(QStringLiteral("abc")).AsDateTime(), EVariantError);
    // That this throws is checked above; here the exception is caught for its text, which names
    // both types.
    try {
        null.AsDouble();
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not convert variant of type (Null) into type (Double)"));
    }
}

TEST(Variant, ComparisonAndOrdering) {
    struct Case { Variant a, b; int expected; };
    // Upper case sorts before lower case because codes are compared: 65 for A, 97 for a. Null
    // sorts below 0, but a default-made Variant equals 0. In the last row 43831 is the number of
    // days from 30 December 1899 to 1 January 2020.
    const Case cases[] = {
        {Variant(1), Variant(2.5), -1},
        {Variant(int16_t(5)), Variant(int64_t(5)), 0},
        {Variant(QStringLiteral("b")), Variant(QStringLiteral("a")), 1},
        {Variant(QStringLiteral("A")), Variant(QStringLiteral("a")), -1},
        {Variant(QStringLiteral("10")), Variant(9), 1},   // text against a number reads as a number
        {Variant::Null(), Variant(0), -1},
        {Variant::Null(), Variant::Null(), 0},
        {Variant(), Variant(0), 0},
        {Variant::FromDateTime(EncodeDate(2020, 1, 1)), Variant(43831), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Variant::Compare(c.a, c.b), c.expected);
    // Text that is no number can't be ordered against one, so it raises instead of falling back to
    // comparing text.
    EXPECT_THROW(Variant::Compare(Variant(QStringLiteral("x")), Variant(1)), EVariantError);
}

TEST(Variant, ArraysAreValues) {
    Variant a = VarArrayOf({Variant(1), Variant(QStringLiteral("x")), Variant::Null()});
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.Count(), 3);
    Variant b = a;
    // Writing through the copy must leave the array it was copied from alone.
    b[0] = Variant(7);
    EXPECT_EQ(a[0].AsInteger(), 1);
    EXPECT_EQ(b[0].AsInteger(), 7);
    EXPECT_TRUE(a[2].IsNull());
    // Indexes run from 0 to 2 here; the count itself is already outside.
    EXPECT_THROW(a[3], EVariantError);
    EXPECT_THROW(a.AsDouble(), EVariantError);
}
