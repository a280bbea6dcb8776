/*
 * Checks the calendar helpers of GnLibre with tables of inputs and expected results: building
 * dates, adding units of time, counting days in commercial and actual calendars, month and year
 * limits, month names and formatted dates. Inputs and expected dates are built straight from the
 * runtime's encoder, so an expected value does not lean on the function under test. Dates are
 * mostly compared as ISO text. The tests hold no state in common except those of the server date
 * mask, which read a settings file written by the test itself.
 */
#include "library/Calendario.h"

#include "testmain/TestSupport.h"
#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

namespace {

using GnLibre::DiasEntre;
using GnLibre::DiasEntreConsol;

rt::TDateTime F(int y, int m, int d) { return rt::EncodeDate(y, m, d); }
// The time is a fraction of a day added to the date number, so 12:30 adds a little over half a
// day.
rt::TDateTime FH(int y, int m, int d, int h, int mi) { return F(y, m, d) + rt::EncodeTime(h, mi, 0, 0); }

// Comparing text makes a failed check print two readable dates instead of two day numbers.
QString iso(rt::TDateTime dt) { return rt::DateTimeToIso(dt); }

// The month is carried into the year first and the day is clamped to the month that results: month
// 14 of 2021 is February 2022, so day 31 becomes 28. Month 0 is December of the year before and
// -13 goes back one more year, to November 2019.
TEST(EncodeDateC, CarriesMonthsAndClampsDays) {
    struct Case { int16_t y, m, d; rt::TDateTime expected; };
    const Case cases[] = {
        {2021, 13, 5, F(2022, 1, 5)},
        {2021, 0, 15, F(2020, 12, 15)},
        {2021, -1, 1, F(2020, 11, 1)},
        {2021, 25, 1, F(2023, 1, 1)},
        {2021, -13, 1, F(2019, 11, 1)},
        {2021, 2, 31, F(2021, 2, 28)},
        {2021, 2, 29, F(2021, 2, 28)},
        {2020, 2, 30, F(2020, 2, 29)},
        {2021, 4, 31, F(2021, 4, 30)},
        {2021, 11, 31, F(2021, 11, 30)},
        {2021, 1, 31, F(2021, 1, 31)},
        {2021, 14, 31, F(2022, 2, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(iso(GnLibre::EncodeDateC(c.y, c.m, c.d)), iso(c.expected));
    }
}

// Clamping does not rescue every day: 32 in January fails, and day 0 or -1 is not carried back
// into the month before. February 30 of 2100 is clamped to 29, a day the encoder then rejects.
TEST(EncodeDateC, ImpossibleDatesFailInTheEncoder) {
    struct Case { int16_t y, m, d; };
    // 2100 is a leap year for the library's rule but not for the encoder's calendar.
    const Case cases[] = {{2021, 1, 0}, {2021, 1, 32}, {2021, 3, -1}, {2100, 2, 30}, {0, 1, 1}, {10000, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_THROW(GnLibre::EncodeDateC(c.y, c.m, c.d), rt::EConvertError);
    }
}

// D adds days, S weeks, M months, and both A and Y years; the table mixes upper and lower case.
// The adjust flag adds one further day after the sum: March 1 plus 1 day gives March 3, and 0
// months from January 31 gives February 1. Month and year sums clamp the day, so January 31 plus
// one month is February 28, or 29 in 2020.
TEST(SumaAFecha, AddsEachUnit) {
    struct Case { int16_t n; char unit; rt::TDateTime from; bool adjust; rt::TDateTime expected; };
    const Case cases[] = {
        {1, 'm', F(2021, 1, 31), false, F(2021, 2, 28)},
        {1, 'M', F(2020, 1, 31), false, F(2020, 2, 29)},
        {-1, 'M', F(2021, 3, 31), false, F(2021, 2, 28)},
        {-1, 'M', F(2021, 1, 15), false, F(2020, 12, 15)},
        {12, 'M', F(2021, 1, 15), false, F(2022, 1, 15)},
        {1, 'y', F(2020, 2, 29), false, F(2021, 2, 28)},
        {4, 'A', F(2020, 2, 29), false, F(2024, 2, 29)},
        {2, 'S', F(2021, 3, 1), false, F(2021, 3, 15)},
        {-1, 's', F(2021, 3, 1), false, F(2021, 2, 22)},
        {1, 'D', F(2021, 3, 1), true, F(2021, 3, 3)},
        {-3, 'd', F(2021, 3, 1), false, F(2021, 2, 26)},
        {0, 'M', F(2021, 1, 31), true, F(2021, 2, 1)},
        // day and week additions keep the time, month and year additions give midnight
        {1, 'D', FH(2021, 3, 1, 12, 30), false, FH(2021, 3, 2, 12, 30)},
        {1, 'S', FH(2021, 3, 1, 12, 30), false, FH(2021, 3, 8, 12, 30)},
        {1, 'M', FH(2021, 3, 1, 12, 30), false, F(2021, 4, 1)},
        {1, 'Y', FH(2021, 3, 1, 12, 30), false, F(2022, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << c.unit << " " << iso(c.from).toStdString());
        EXPECT_EQ(iso(GnLibre::SumaAFecha(c.n, QLatin1Char(c.unit), c.from, c.adjust)), iso(c.expected));
    }
}

// U+017F, the long s, has S as its Unicode upper case, so a unit folded with full Unicode rules
// would pass for weeks. It must raise like any other unknown letter.
TEST(SumaAFecha, UnknownUnitRaises) {
    for (QChar unit : {QChar(u'X'), QChar(u' '), QChar(u'h'), QChar(u'ñ'), QChar(u'\u017f')}) {
        SCOPED_TRACE(int(unit.unicode()));
        try {
            GnLibre::SumaAFecha(1, unit, F(2021, 1, 1), false);
            ADD_FAILURE() << "no error";
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
        }
    }
}

// December 9999 plus one month carries to January 10000, a year the encoder refuses; the error
// reaches the caller unchanged in type.
TEST(SumaAFecha, MonthOrYearPastTheCalendarFails) {
    EXPECT_THROW(GnLibre::SumaAFecha(1, u'M', F(9999, 12, 1), false), rt::EConvertError);
    EXPECT_THROW(GnLibre::SumaAFecha(1, u'Y', F(9999, 1, 1), false), rt::EConvertError);
}

// With calendar C and unit D, each 31st between the start and the plain sum, both included, adds
// one day. January 30 plus 2 is February 1, and the 31st passed on the way makes it February 2.
// July 1 plus 61 is August 31, and the two 31sts in the span make it September 2. A short February
// adds nothing, and neither does going backwards from March 1 to February 27.
TEST(SumaAFechaComerc, CommercialDaysSkipThe31st) {
    struct Case { int16_t n; char unit; rt::TDateTime from; bool adjust; char calendar; rt::TDateTime expected; };
    const Case cases[] = {
        {2, 'D', F(2021, 1, 30), false, 'C', F(2021, 2, 2)},
        {2, 'D', F(2021, 1, 29), false, 'C', F(2021, 2, 1)},
        {1, 'D', F(2021, 1, 31), false, 'C', F(2021, 2, 2)},
        {2, 'd', F(2021, 1, 30), false, 'C', F(2021, 2, 2)},
        {1, 'D', F(2021, 1, 30), true, 'C', F(2021, 2, 2)},
        // only the span start..start+n is scanned: the 31st reached by the extra day is not
        {61, 'D', F(2021, 7, 1), false, 'C', F(2021, 9, 2)},
        {30, 'D', F(2021, 7, 1), false, 'C', F(2021, 8, 1)},
        {1, 'D', FH(2021, 1, 31, 8, 0), false, 'C', FH(2021, 2, 2, 8, 0)},
        {-2, 'D', F(2021, 3, 1), false, 'C', F(2021, 2, 27)},
        {2, 'D', F(2021, 2, 27), false, 'C', F(2021, 3, 1)},
        // any other calendar letter, or any other unit, is the plain addition
        {2, 'D', F(2021, 1, 30), false, 'c', F(2021, 2, 1)},
        {2, 'D', F(2021, 1, 29), false, 'c', F(2021, 1, 31)},
        {1, 'D', F(2021, 1, 31), false, 'A', F(2021, 2, 1)},
        {1, 'M', F(2021, 1, 31), false, 'C', F(2021, 2, 28)},
        {1, 'S', F(2021, 1, 30), false, 'C', F(2021, 2, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << c.unit << " " << iso(c.from).toStdString() << " " << c.calendar);
        EXPECT_EQ(iso(GnLibre::SumaAFechaComerc(c.n, QLatin1Char(c.unit), c.from, c.adjust, QLatin1Char(c.calendar))),
                  iso(c.expected));
    }
}

// The message names SumaAFecha although the call goes through the commercial variant, so both
// functions report a bad unit alike.
TEST(SumaAFechaComerc, UnknownUnitRaisesTheSumaAFechaError) {
    try {
        GnLibre::SumaAFechaComerc(1, u'X', F(2021, 1, 1), false, u'C');
        ADD_FAILURE() << "no error";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

// One span with the result of each function, since the two agree on most rows and part ways on
// reversed spans and February ends.
struct DiasCase { rt::TDateTime ini, fin; const char* calendar; int16_t diasEntre, consol; };

// Both ends count. In the commercial calendar a month has 30 days, the end is moved to 30 on the
// last day of February, and the start is not: February 28 to itself is 30 - 28 + 1 = 3. In
// calendar A a reversed span gives 31 from DiasEntre, which ignores the direction, and 1 - 31 + 1
// = -29 from the other. Half a day backwards gives 0 there, as rounding -0.5 down to -1 and adding
// one does. An unknown calendar gives 0, not an error.
TEST(DiasEntre, BothCalendarsAndTheConsolidatedVariant) {
    const DiasCase cases[] = {
        {F(2021, 3, 1), F(2021, 3, 31), "C", 30, 30},
        {F(2021, 2, 1), F(2021, 2, 28), "C", 30, 30},
        {F(2020, 2, 1), F(2020, 2, 29), "C", 30, 30},
        {F(2021, 2, 28), F(2021, 2, 28), "C", 3, 3},
        {F(2021, 1, 15), F(2021, 2, 14), "C", 30, 30},
        {F(2021, 1, 1), F(2021, 12, 31), "C", 360, 360},
        {F(2021, 1, 31), F(2021, 2, 28), "C", 31, 31},
        {F(2021, 2, 28), F(2021, 3, 31), "C", 33, 33},
        // February-end case: last day of one February to the day before the last of another
        {F(2019, 2, 28), F(2020, 2, 28), "C", 360, 362},
        {F(2020, 2, 29), F(2021, 2, 27), "C", 360, 361},
        // a start with a time of day is not "exactly" the last day of February
        {FH(2019, 2, 28, 8, 0), F(2020, 2, 28), "C", 361, 361},
        {F(2021, 3, 1), F(2021, 3, 31), "Comercial", 30, 30},
        {F(2021, 1, 1), F(2021, 1, 31), "A", 31, 31},
        {F(2021, 1, 31), F(2021, 1, 1), "A", 31, -29},
        {F(2021, 1, 1), F(2021, 1, 1), "A", 1, 1},
        {FH(2021, 1, 1, 18, 0), FH(2021, 1, 2, 6, 0), "A", 1, 1},
        {FH(2021, 1, 1, 6, 0), FH(2021, 1, 2, 18, 0), "A", 2, 2},
        {FH(2021, 1, 1, 10, 0), FH(2021, 1, 2, 10, 0), "A", 2, 2},
        {FH(2021, 1, 2, 6, 0), FH(2021, 1, 1, 18, 0), "A", 1, 0},
        // a 16-bit count wraps rather than widening
        {F(1900, 1, 1), F(2000, 1, 1), "C", static_cast<int16_t>(36001), static_cast<int16_t>(36001)},
        {F(2021, 3, 1), F(2021, 3, 31), "c", 0, 0},
        {F(2021, 3, 1), F(2021, 3, 31), "a", 0, 0},
        {F(2021, 3, 1), F(2021, 3, 31), "X", 0, 0},
        {F(2021, 3, 1), F(2021, 3, 31), "", 0, 0},
    };
    for (const DiasCase& c : cases) {
        SCOPED_TRACE(testing::Message() << iso(c.ini).toStdString() << " .. " << iso(c.fin).toStdString()
                                        << " '" << c.calendar << "'");
        const QString calendar = QString::fromLatin1(c.calendar);
        EXPECT_EQ(DiasEntre(c.ini, c.fin, calendar), c.diasEntre);
        EXPECT_EQ(DiasEntreConsol(c.ini, c.fin, calendar), c.consol);
    }
}

// The first function turns the last day of February and any 31st into 30; the second, for the
// start of a span, only lowers 31 to 30 and leaves February alone. Both change the day in place
// and must not touch the year or the month.
TEST(ValidarLimFecCalCom, MovesTheDayToItsCommercialValue) {
    struct Case { uint16_t y, m, d, full, inic; };
    const Case cases[] = {
        {2021, 2, 28, 30, 28}, {2020, 2, 28, 28, 28}, {2020, 2, 29, 30, 29},
        {2100, 2, 28, 28, 28}, // the library's leap rule: February 2100 ends on the 29th
        {2021, 3, 31, 30, 30}, {2021, 4, 30, 30, 30}, {2021, 2, 27, 27, 27}, {2021, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        uint16_t y = c.y, m = c.m, d = c.d;
        GnLibre::ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, c.full);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        // The first call overwrote the day, so it is restored before the second function gets it.
        d = c.d;
        GnLibre::ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, c.inic);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
    }
}

// Month ends follow the encoder's calendar, so February 2100 ends on the 28th here, unlike in
// EncodeDateC. The row for December 9999 rules out finding the last day by stepping back from the
// first of the next month, because year 10000 cannot be encoded.
TEST(Calendario, MonthAndYearBoundaries) {
    struct Case { rt::TDateTime date; rt::TDateTime ultimo, primero, enero, diciembre; };
    const Case cases[] = {
        {F(2024, 2, 10), F(2024, 2, 29), F(2024, 2, 1), F(2024, 1, 1), F(2024, 12, 31)},
        {F(2021, 12, 31), F(2021, 12, 31), F(2021, 12, 1), F(2021, 1, 1), F(2021, 12, 31)},
        {F(2100, 2, 15), F(2100, 2, 28), F(2100, 2, 1), F(2100, 1, 1), F(2100, 12, 31)},
        {FH(2021, 4, 30, 23, 59), F(2021, 4, 30), F(2021, 4, 1), F(2021, 1, 1), F(2021, 12, 31)},
        {F(9999, 12, 31), F(9999, 12, 31), F(9999, 12, 1), F(9999, 1, 1), F(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(iso(c.date).toStdString());
        EXPECT_EQ(iso(GnLibre::UltimoDiaDelMes(c.date)), iso(c.ultimo));
        EXPECT_EQ(iso(GnLibre::PrimerDiaDelMes(c.date)), iso(c.primero));
        EXPECT_EQ(iso(GnLibre::EneroPrimero(c.date)), iso(c.enero));
        EXPECT_EQ(iso(GnLibre::DiciembreUltimo(c.date)), iso(c.diciembre));
    }
    // A value with a time of day shows that the three extractors look at the date part alone.
    const rt::TDateTime d = FH(2021, 3, 5, 10, 0);
    EXPECT_EQ(GnLibre::Year(d), 2021);
    EXPECT_EQ(GnLibre::Month(d), 3);
    EXPECT_EQ(GnLibre::Day(d), 5);
}

// Divisibility by 4 is the whole rule, so 1900 and 2100 count as leap years. ValidarLimFecCalCom
// depends on it: February 28 of 2100 stays 28 instead of becoming 30.
TEST(Calendario, EsBisiestoHasNoCenturyException) {
    EXPECT_TRUE(GnLibre::EsBisiesto(2024));
    EXPECT_FALSE(GnLibre::EsBisiesto(2023));
    EXPECT_TRUE(GnLibre::EsBisiesto(1900));
    EXPECT_TRUE(GnLibre::EsBisiesto(2100));
    EXPECT_TRUE(GnLibre::EsBisiesto(2000));
}

// Capital C asks for the full name; the other letters tried, lower-case c and a blank among them,
// give the first three letters. A month outside 1 to 12 gives an empty string, not an error.
TEST(Calendario, NombreMes) {
    struct Case { int16_t month; char type; const char* expected; };
    const Case cases[] = {
        {9, 'C', "SEPTIEMBRE"}, {9, 'c', "SEP"}, {1, 'C', "ENERO"}, {1, 'X', "ENE"},
        {5, 'C', "MAYO"},       {5, ' ', "MAY"}, {12, 'C', "DICIEMBRE"}, {12, 'L', "DIC"},
        {13, 'C', ""},          {0, 'C', ""},    {-1, 'x', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << c.type);
        EXPECT_EQ(GnLibre::NombreMes(c.month, QLatin1Char(c.type)), QString::fromLatin1(c.expected));
    }
}

class FechaServidorTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is made afresh too and
    // a mask written by one test is not left in it for the next.
    qvtest::SettingsDir settings;
};

// The second file is written while the process runs, so a mask kept from the first call would
// still give 20210305. It also shows that section and key match in any case and that blanks around
// the equals sign are dropped.
TEST_F(FechaServidorTest, UsesTheConfiguredMaskAsStoredAndRereadsIt) {
    const rt::TDateTime fecha = FH(2021, 3, 5, 14, 7);
    settings.writeTextos("[FormatoFechaServidor]\nFormato=yyyymmdd\n");
    EXPECT_EQ(GnLibre::FechaServidor(fecha), QStringLiteral("20210305"));
    // The quoted literal shows the mask is not lower-cased, unlike FormatearFecha.
    settings.writeTextos("[formatofechaservidor]\nFormato = \"T\"YYYY-MM-DD HH:NN\n");
    EXPECT_EQ(GnLibre::FechaServidor(fecha), QStringLiteral("T2021-03-05 14:07"));
    EXPECT_EQ(GnLibre::FormatearFecha(fecha, QStringLiteral("\"T\"YYYY-MM-DD HH:NN")),
              QStringLiteral("t2021-03-05 14:07"));
}

TEST_F(FechaServidorTest, MissingMaskRaises) {
    // The entry without a file has to come first, since every later one leaves a file behind. A
    // mask of blanks only counts as missing.
    const QByteArray files[] = {
        QByteArray(), // no settings file at all
        "[FormatoFechaServidor]\nOtro=yyyymmdd\n",
        "[FormatoFechaServidor]\nFormato=\n",
        "[FormatoFechaServidor]\nFormato=   \n",
        "[Otra]\nFormato=yyyymmdd\n",
    };
    for (const QByteArray& content : files) {
        SCOPED_TRACE(content.toStdString());
        // A default-constructed QByteArray is null, while one made from a literal is not; that
        // tells "write nothing" from "write this text".
        if (!content.isNull())
            settings.writeTextos(content);
        try {
            GnLibre::FechaServidor(F(2021, 3, 5));
            ADD_FAILURE() << "no error";
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No se ha configurado un formato para fecha de servidor"));
        }
    }
}

// The date has no time of day, so the 03 for a lone MM can only be the month and not the minutes.
TEST(FormatearFecha, MaskCaseDoesNotMatter) {
    const rt::TDateTime fecha = F(2021, 3, 5);
    EXPECT_EQ(GnLibre::FormatearFecha(fecha, QStringLiteral("DD.MM.YYYY")), QStringLiteral("05.03.2021"));
    EXPECT_EQ(GnLibre::FormatearFecha(fecha, QStringLiteral("DD.MM.YYYY")),
              GnLibre::FormatearFecha(fecha, QStringLiteral("dd.mm.yyyy")));
    EXPECT_EQ(GnLibre::FormatearFecha(fecha, QStringLiteral("DDMMYYYY")), QStringLiteral("05032021"));
    EXPECT_EQ(GnLibre::FormatearFecha(fecha, QStringLiteral("MM")), QStringLiteral("03"));
    EXPECT_EQ(GnLibre::FormatearFecha(fecha, QStringLiteral("YYYY")), QStringLiteral("2021"));
}

} // namespace
