/*
 * Checks the Gauge widget's range, its percentage and the pixels it paints. Position and maximum
 * are clamped whichever of the two is set, so the position stays between 0 and the maximum.
 * Painting is read back through grab(), which renders the widget without showing it.
 */
#include "screens/Gauge.h"

#include <QImage>
#include <gtest/gtest.h>

using nmplimo::Gauge;

TEST(Gauge, KeepsItsPositionWithinZeroAndTheMaximum) {
    Gauge g;
    EXPECT_EQ(g.MaxValue(), 0);
    g.setProgress(5);
    EXPECT_EQ(g.Progress(), 0);  // an empty range holds nothing

    g.setMaxValue(10);
    struct Case { int set; int expected; };
    for (const Case& c : {Case{3, 3}, Case{10, 10}, Case{11, 10}, Case{-1, 0}}) {
        SCOPED_TRACE(c.set);
        g.setProgress(c.set);
        EXPECT_EQ(g.Progress(), c.expected);
    }

    g.setProgress(8);
    g.setMaxValue(4);  // a lower maximum pulls the position down
    EXPECT_EQ(g.Progress(), 4);
    g.setMaxValue(-3);
    EXPECT_EQ(g.MaxValue(), 0);
    EXPECT_EQ(g.Progress(), 0);
}

TEST(Gauge, PercentDoneIsTruncated) {
    Gauge g;
    // With a maximum of 0 there is nothing to divide by, and the answer is 0.
    EXPECT_EQ(g.PercentDone(), 0);
    g.setMaxValue(3);
    struct Case { int progress; int percent; };
    for (const Case& c : {Case{0, 0}, Case{1, 33}, Case{2, 66}, Case{3, 100}}) {
        SCOPED_TRACE(c.progress);
        g.setProgress(c.progress);
        EXPECT_EQ(g.PercentDone(), c.percent);
    }
    // Progress times 100 would not fit in 32 bits here, and the exact 99.99999995 must not become
    // 100 before the end.
    g.setMaxValue(2000000000);
    g.setProgress(1999999999);
    EXPECT_EQ(g.PercentDone(), 99);  // no overflow on big runs
}

TEST(Gauge, PaintsTheDonePartInItsColourOnWhite) {
    Gauge g;
    // With 200 pixels for a maximum of 4, each step is 50 pixels wide, so after one step x = 48 is
    // painted and x = 52 is not.
    g.resize(200, 11);
    g.setMaxValue(4);
    g.setForeColor(QColor(255, 0, 0));

    g.setProgress(0);
    QImage empty = g.grab().toImage();
    EXPECT_EQ(empty.pixelColor(1, 1), QColor(Qt::white));

    g.setProgress(1);
    QImage quarter = g.grab().toImage();
    EXPECT_EQ(quarter.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(quarter.pixelColor(48, 9), QColor(255, 0, 0));
    EXPECT_EQ(quarter.pixelColor(52, 9), QColor(Qt::white));
    EXPECT_EQ(quarter.pixelColor(198, 1), QColor(Qt::white));  // no border

    g.setProgress(4);
    QImage full = g.grab().toImage();
    EXPECT_EQ(full.pixelColor(198, 1), QColor(255, 0, 0));
}
