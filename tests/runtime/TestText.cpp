/*
 * Pins down the string helpers at their edges: which characters the trims take away, and what Copy
 * and Pos give for positions and lengths outside the text. Positions count from 1, which leaves 0
 * free to mean "not found".
 */
#include "runtime/Text.h"

#include <gtest/gtest.h>

using namespace rt;

TEST(Text, TrimRemovesCodesUpTo32OnBothEnds) {
    struct Case { QString in, both, left, right; };
    const Case cases[] = {
        {QStringLiteral("  a b  "), QStringLiteral("a b"), QStringLiteral("a b  "), QStringLiteral("  a b")},
        {QStringLiteral("\t\r\n\x01x\x1f "), QStringLiteral("x"), QStringLiteral("x\x1f "), QStringLiteral("\t\r\n\x01x")},
        {QStringLiteral("   "), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
        // A no-break space (160) is text, not blank.
        {QString(QChar(160)) + QStringLiteral("á "), QString(QChar(160)) + QStringLiteral("á"),
         QString(QChar(160)) + QStringLiteral("á "), QString(QChar(160)) + QStringLiteral("á")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(Trim(c.in), c.both);
        EXPECT_EQ(TrimLeft(c.in), c.left);
        EXPECT_EQ(TrimRight(c.in), c.right);
    }
}

TEST(Text, CopyAndPosAreOneBasedAndClip) {
    EXPECT_EQ(Copy(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    // A start of 0 is read as 1 and the count stays whole, so two characters come back, not one.
    EXPECT_EQ(Copy(QStringLiteral("abc"), 0, 2), QStringLiteral("ab"));
    EXPECT_EQ(Copy(QStringLiteral("abc"), 3, 10), QStringLiteral("c"));
    // QString() equals any empty string, null or not.
    EXPECT_EQ(Copy(QStringLiteral("abc"), 4, 1), QString());
    EXPECT_EQ(Copy(QStringLiteral("abc"), 1, -1), QString());
    EXPECT_EQ(Pos(QStringLiteral("cd"), QStringLiteral("abcdcd")), 3);
    EXPECT_EQ(Pos(QStringLiteral("x"), QStringLiteral("abc")), 0);
    // An empty search text is found nowhere, unlike with QString::indexOf, which finds it at once.
    EXPECT_EQ(Pos(QString(), QStringLiteral("abc")), 0);
}
