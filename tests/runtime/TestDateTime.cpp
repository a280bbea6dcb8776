/*
 * Exercises dates held as a day count from 30 December 1899 with the time as a fraction of a day:
 * building and splitting them, writing them by mask, and reading them from regional or storage
 * text. Tests that depend on the regional format hold a SettingsDir and write the format before
 * calling, since formatter and parser take it from there. The last test compares the clock with
 * local time in a fixed zone.
 */
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include "testmain/TestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace rt;

TEST(DateTime, EncodeMatchesTheSerialDayCount) {
    struct Case { int y, m, d; double serial; };
    // 1900 has no 29 February here: 1 January is 2, and 31 plus 28 days later 1 March is 61. Dates
    // before day 0 are negative, down to the first day of year 1.
    const Case cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {2020, 10, 31, 44135}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        uint16_t y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST(DateTime, ImpossibleDatesAndTimesRaiseConvertErrors) {
    struct Case { int y, m, d; };
    // 2100 divides by 100 but not by 400, so it is no leap year, unlike 2000 above. Years 0 and
    // 10000 lie just outside the accepted range.
    const Case dates[] = {{2021, 2, 29}, {2100, 2, 29}, {2021, 1, 0}, {2021, 13, 1}, {2021, 4, 31}, {0, 1, 1}, {10000, 1, 1}};
    for (const auto& c : dates) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_NO_THROW(EncodeTime(23, 59, 59, 999));
}

TEST(DateTime, TimePartsReadBackExactly) {
    // Every millisecond of a few awkward times survives encode and decode.
    struct Case { int h, n, s, z; };
    // A millisecond is 1/86400000 of a day, which a double mostly cannot hold exactly, so decoding
    // has to round to the nearest one; cutting off could turn 800 into 799.
    const Case cases[] = {{0, 0, 0, 1}, {10, 0, 0, 800}, {11, 15, 0, 0}, {23, 59, 59, 999}, {12, 0, 0, 0}};
    for (const auto& c : cases) {
        const TDateTime dt = EncodeDate(2021, 3, 15) + EncodeTime(c.h, c.n, c.s, c.z);
        uint16_t h, n, s, z;
        DecodeTime(dt, h, n, s, z);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(z, c.z);
        // Even one millisecond before midnight the date part must not round up to the next day.
        EXPECT_EQ(DateOf(dt), EncodeDate(2021, 3, 15));
    }
}

TEST(DateTime, MaskFormatter) {
    qvtest::SettingsDir settings;
    settings.writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\n");
    const TDateTime dt = EncodeDate(2020, 10, 31) + EncodeTime(9, 5, 7, 42);
    struct Case { const char* mask; const char* text; };
    // Mask letters work in either case. "mm" is the month, 10, except after an hour, where it is
    // the minute: "hh:mm" gives 09:05. Quoted text is copied without its quotes, so 'yyyy' stays
    // as letters, and a letter with no meaning, such as x, passes through.
    const Case cases[] = {
        {"DD.MM.YYYY", "31.10.2020"}, {"DDMMYYYY", "31102020"}, {"MM", "10"}, {"YYYY", "2020"},
        {"yyyymmdd", "20201031"}, {"d/m/yy", "31/10/20"}, {"dd/mm/yyyy hh:nn:ss", "31/10/2020 09:05:07"},
        {"h:n:s", "9:5:7"}, {"hh:mm", "09:05"}, {"HH\"h\"NN", "09h05"}, {"'yyyy' yyyy", "yyyy 2020"},
        {"zzz", "042"}, {"yyyy-mm-dd_x", "2020-10-31_x"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), dt), QString::fromUtf8(c.text));
    }
    // "/" writes the regional date separator.
    settings.writeTextos("[Regional]\nFormatoFechaCorta=dd-mm-yyyy\n");
    // The same mask now gives dashes, so a changed setting takes effect on the next call.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy"), dt), QStringLiteral("31-10-2020"));
    // "ddddd" is the short date; a short date format that names itself again once wrote
    // until the stack ran out.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), dt), QStringLiteral("31-10-2020"));
    settings.writeTextos("[Regional]\nFormatoFechaCorta=ddddd-mm\n");
    // The inner "ddddd" is not expanded again but writes the day, 31, and the rest of the format
    // adds "-10".
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), dt), QStringLiteral("31-10"));
}

TEST(DateTime, ParsesUnderTheRegionalShortDateFormat) {
    qvtest::SettingsDir settings;
    struct Case { const char* format; const char* text; int y, m, d; bool ok; };
    // The format decides the order of the parts: 1/2/2021 is 1 February under dd/mm/yyyy. Outer
    // spaces are ignored, but trailing text or an empty part makes the whole text fail.
    const Case cases[] = {
        {"dd/mm/yyyy", "31/10/2020", 2020, 10, 31, true},
        {"dd/mm/yyyy", " 1/2/2021 ", 2021, 2, 1, true},
        {"mm/dd/yyyy", "10/31/2020", 2020, 10, 31, true},
        {"yyyy-mm-dd", "2020-10-31", 2020, 10, 31, true},
        {"dd/mm/yyyy", "31/10/20", 2020, 10, 31, true},
        {"dd/mm/yyyy", "29/02/2021", 0, 0, 0, false},
        {"dd/mm/yyyy", "31/13/2020", 0, 0, 0, false},
        {"dd/mm/yyyy", "abc", 0, 0, 0, false},
        {"dd/mm/yyyy", "", 0, 0, 0, false},
        {"dd/mm/yyyy", "31/10/2020x", 0, 0, 0, false},
        {"dd/mm/yyyy", "31//2020", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.text);
        settings.writeTextos(QByteArray("[Regional]\nFormatoFechaCorta=") + c.format + "\n");
        TDateTime dt = -1;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), dt), c.ok);
        if (c.ok) {
            EXPECT_EQ(dt, EncodeDate(c.y, c.m, c.d));
        } else {
            // StrToDate must refuse just what TryStrToDate refuses, by exception instead of by a
            // false result.
            EXPECT_THROW(StrToDate(QString::fromUtf8(c.text)), EConvertError);
        }
    }
    settings.writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\n");
    EXPECT_EQ(StrToDateTime(QStringLiteral("31/10/2020 10:30:15")), EncodeDate(2020, 10, 31) + EncodeTime(10, 30, 15, 0));
    EXPECT_EQ(DateToStr(EncodeDate(2020, 10, 31)), QStringLiteral("31/10/2020"));
}

// A year of one or two digits falls from 49 years before today's to 50 after it; a date
// without a year is in today's.
TEST(DateTime, ShortYearsFollowToday) {
    qvtest::SettingsDir settings;
    settings.writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\n");
    struct Case { int today; const char* text; int y; bool ok; };
    // For 2026 the window runs from 1977 to 2076, so 76 becomes 2076 and 77 becomes 1977. For 2099
    // it runs from 2050 to 2149. A date without a year is checked against today's year, so 29/02
    // is good in 2020 and refused in 2021.
    const Case cases[] = {
        {2026, "1/1/76", 2076, true}, {2026, "1/1/77", 1977, true}, {2026, "1/1/00", 2000, true},
        {2026, "1/1/7", 2007, true},
        {2000, "1/1/50", 2050, true}, {2000, "1/1/51", 1951, true}, {2000, "1/1/99", 1999, true},
        {1999, "1/1/49", 2049, true}, {1999, "1/1/50", 1950, true},
        {2099, "1/1/49", 2149, true}, {2099, "1/1/50", 2050, true},
        {2026, "1/1/1976", 1976, true},   // four digits stand as written
        {2020, "29/02", 2020, true}, {2021, "29/02", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.today << " " << c.text);
        TDateTime dt = -1;
        // Passing today explicitly keeps these results the same whatever year the test runs in.
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), dt, EncodeDate(c.today, 6, 30)), c.ok);
        if (c.ok) {
            uint16_t y, m, d;
            DecodeDate(dt, y, m, d);
            EXPECT_EQ(y, c.y);
        }
    }
}

TEST(DateTime, StorageTextRoundTrips) {
    // In a negative value the fraction still counts forward from midnight: -1.25 is day -1 plus a
    // quarter of a day, not a day and a quarter before day 0.
    const TDateTime values[] = {EncodeDate(2020, 10, 31), EncodeDate(2020, 10, 31) + EncodeTime(23, 59, 59, 999),
                                -1.25 /* 29 December 1899, 06:00 */,
                                EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31) + EncodeTime(12, 0, 0, 0)};
    for (TDateTime v : values) {
        TDateTime back = -1;
        ASSERT_TRUE(TryIsoToDateTime(DateTimeToIso(v), back)) << DateTimeToIso(v).toStdString();
        // The comparison is exact, so the text must keep the milliseconds and reading must rebuild
        // the same double.
        EXPECT_EQ(back, v);
    }
    EXPECT_EQ(DateTimeToIso(EncodeDate(2020, 10, 31)), QStringLiteral("2020-10-31 00:00:00"));
    TDateTime dt;
    // Reading also takes a T between date and time, and ".5" is half a second, 500 ms, not 5.
    EXPECT_TRUE(TryIsoToDateTime(QStringLiteral("2020-10-31T08:30:00.5"), dt));
    EXPECT_EQ(dt, EncodeDate(2020, 10, 31) + EncodeTime(8, 30, 0, 500));
    EXPECT_FALSE(TryIsoToDateTime(QStringLiteral("2020-02-30 00:00:00"), dt));
    EXPECT_FALSE(TryIsoToDateTime(QStringLiteral("31/10/2020"), dt));
}

// In a zone other than UTC, so a clock that ignored the zone would be five hours off.
TEST(DateTime, NowIsTheLocalWallClock) {
    // The zone has to be set before either clock is read, and the object must live until both have
    // been.
    const qvtest::TimeZoneScope zone(qvtest::kBogota);
    const QDateTime before = qvtest::bogotaNow();
    const TDateTime now = Now();
    const QDate d = before.date();
    const QTime t = before.time();
    const TDateTime expected = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    // The values are in days, so two seconds are 2/86400; this allows for the time passing between
    // the two readings.
    EXPECT_NEAR(now, expected, 2.0 / 86400);  // within two seconds
}
