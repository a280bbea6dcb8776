/*
 * Checks how parseParameters splits one text into a parameter list and leaves a filter fragment,
 * if there is one, in that same text. A table covers quotes, blanks and filters; a second test
 * covers length.
 */
#include "plugin/ParamParser.h"

#include <gtest/gtest.h>

using cnmplimo::parseParameters;

TEST(ParamParser, SplitsTokensQuotesAndFilterFragments) {
    struct Case { const char* name; QString in; QStringList params; QString rest; };
    // A token starting with AND, in upper or lower case, goes to rest instead of params, even
    // ANDES. Without quotes it ends at the blank, so AND X=1 leaves AND in rest and X=1 in params.
    const Case cases[] = {
        {"three plain tokens", "a b c", {"a", "b", "c"}, ""},
        {"blanks in a row", "a    b", {"a", "b"}, ""},
        {"quoted token with blanks", "\"  x y  \" z", {"x y", "z"}, ""},
        {"quoted filter then plain", "\"AND COD_EMPL = 5\" p1", {"p1"}, "AND COD_EMPL = 5"},
        {"two filters, the first wins", "\"AND A=1\" \"and B=2\" p", {"p"}, "AND A=1"},
        {"unquoted filter", "AND X=1", {"X=1"}, "AND"},
        {"a plain token that starts with AND", "ANDES p", {"p"}, "ANDES"},
        {"mixed-case and", "AnD", {}, "AnD"},
        {"leading blanks give an empty first item", "  a b", {"", "a", "b"}, ""},
        {"unclosed quote", "\"abc def", {"", "abc", "def"}, ""},
        {"two quotes only", "\"\"", {""}, ""},
        {"a tab stays inside a token", "a\tb c", {"a\tb", "c"}, ""},
        {"non-ASCII", "año ñandú", {"año", "ñandú"}, ""},
        {"accented AND is not a filter", "ÁND x", {"ÁND", "x"}, ""},
        {"trailing controls", "a b\r\n", {"a", "b"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.in;
        // The old entry must vanish: the parser replaces the list rather than appending to it.
        QStringList params{"stale"};
        parseParameters(text, params);
        EXPECT_EQ(params, c.params);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(ParamParser, LongTextsAreConsumedWhole) {
    // Past the 16-bit counters of older hosts: every token still arrives.
    QString text;
    QStringList expected;
    // Stops after p6851, at 40002 characters, beyond the signed 16-bit limit of 32767; the final
    // blank must add no empty item.
    for (int i = 0; text.size() < 40000; ++i) {
        expected << QStringLiteral("p%1").arg(i);
        text += expected.last() + QLatin1Char(' ');
    }
    QStringList params;
    parseParameters(text, params);
    EXPECT_EQ(params, expected);
    EXPECT_TRUE(text.isEmpty());
}
