/*
 * Exercises a stopwatch with numbered slots, clock arithmetic on a time of day, and the text form
 * of the span between two instants. Stopwatch slots keep their start instant between calls,
 * whichever entry point wrote it, so the tests work on different slot numbers and slot 3 must stay
 * unstarted here. Times are fractions of a day held in floating point, so sums are compared in
 * whole milliseconds and clock readings within a tolerance.
 */
#include "library/Cronometro.h"

#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr double kSegundo = 1.0 / 86400.0;

rt::TDateTime T(int h, int mi, int s = 0, int ms = 0) { return rt::EncodeTime(h, mi, s, ms); }
// Rounding to whole milliseconds lets two times reached by different sums compare equal, since a
// value such as 1/86400 has no exact binary form.
int64_t ms(rt::TDateTime dt) { return std::llround(dt * rt::MSecsPerDay); }

TEST(Cronometro, StartThenReadGivesTheElapsedFractionOfADay) {
    const rt::TDateTime antes = rt::Now();
    const rt::TDateTime inicio = GnLibre::Cronometro(2, u'I');
    EXPECT_NEAR(inicio, antes, kSegundo);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const rt::TDateTime transcurrido = GnLibre::Cronometro(2, u'R');
    // The bounds are loose on purpose: 0.1 s lies under the 120 ms sleep, and 10 s leaves room for
    // a slow machine.
    EXPECT_GE(transcurrido, 0.1 * kSegundo);
    EXPECT_LT(transcurrido, 10 * kSegundo);
    // The other entry points share the same slots.
    EXPECT_GE(GnLibre::GetTiempoCronometro(2), transcurrido);
    // Restarting overwrites the start of slot 2, so the next reading counts from here and falls
    // below the one taken after the sleep.
    GnLibre::IniciarCronometro(2);
    EXPECT_LT(GnLibre::GetTiempoCronometro(2), transcurrido);
}

TEST(Cronometro, ANeverStartedSlotReadsAsNow) {
    // A reading is the current time minus the stored start; with a start of zero the result is the
    // current time itself.
    EXPECT_NEAR(GnLibre::Cronometro(3, u'R'), rt::Now(), kSegundo);
}

TEST(Cronometro, OnlyUpperCaseIAndRAreActions) {
    for (QChar accion : {QChar(u'i'), QChar(u'r'), QChar(u'X'), QChar(u' ')}) {
        SCOPED_TRACE(int(accion.unicode()));
        try {
            // Slot 1 is within range, so the error can only come from the action letter.
            GnLibre::Cronometro(1, accion);
            ADD_FAILURE() << "no error";
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Accion inválida para la función Cronometro"));
        }
    }
}

TEST(Cronometro, SlotOutsideOneToFiveIsRefused) {
    EXPECT_THROW(GnLibre::Cronometro(0, u'I'), rt::EListError);
    EXPECT_THROW(GnLibre::Cronometro(6, u'R'), rt::EListError);
    EXPECT_NO_THROW(GnLibre::Cronometro(5, u'I'));
}

TEST(SumaATiempo, AddsAndCarriesWithinTheDay) {
    struct Case { int16_t n; char unit; rt::TDateTime from; rt::TDateTime expected; };
    // Overflow moves up a part: 90 s on 10:59:30 makes 120 s, which is 2 minutes, and 59 + 2
    // minutes gives 11:01. An unknown unit such as X returns the time unchanged.
    const Case cases[] = {
        {30, 'm', T(10, 45), T(11, 15)},
        {90, 'S', T(10, 59, 30), T(11, 1)},
        {1500, 'L', T(10, 0, 0, 800), T(10, 0, 2, 300)},
        {5, 'X', T(10, 0), T(10, 0)},
        {1, 'h', T(22, 30), T(23, 30)},
        {3600, 's', T(0, 0), T(1, 0)},
        {1, 'L', T(23, 59, 59, 998), T(23, 59, 59, 999)},
        {0, 'H', rt::EncodeDate(2021, 3, 15) + T(10, 0), T(10, 0)}, // the date is dropped
        // a negative amount borrows from the part above
        {-30, 'M', T(10, 15), T(9, 45)},
        {-1, 'L', T(10, 0), T(9, 59, 59, 999)},
        {-90, 's', T(0, 1, 30), T(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << c.unit << " " << ms(c.from));
        EXPECT_EQ(ms(GnLibre::SumaATiempo(c.n, QLatin1Char(c.unit), c.from)), ms(c.expected));
    }
}

TEST(SumaATiempo, LeavingTheDayFailsInTheTimeEncoder) {
    struct Case { int16_t n; char unit; rt::TDateTime from; };
    // Hours have no larger part to carry into: 60 minutes on 23:00 reaches hour 24, and -11 hours
    // on 10:00 reaches hour -1. The encoder refuses both.
    const Case cases[] = {
        {2, 'H', T(23, 0)}, {1, 'L', T(23, 59, 59, 999)}, {60, 'M', T(23, 0)},
        {-11, 'H', T(10, 0)}, {-1, 'L', T(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << c.unit << " " << ms(c.from));
        EXPECT_THROW(GnLibre::SumaATiempo(c.n, QLatin1Char(c.unit), c.from), rt::EConvertError);
    }
}

TEST(TimeEllapsed, WritesDaysHoursMinutesSeconds) {
    const rt::TDateTime base = rt::EncodeDate(2021, 3, 15) + T(8, 0);
    struct Case { rt::TDateTime ini, fin; const char* expected; };
    // Each part carries its own sign, and the fraction of a second is dropped, so 3.900 s shows as
    // 3S. In the last two rows plain truncation of the stored difference would show 4H:59M:59S
    // instead of 5H.
    const Case cases[] = {
        {base, base + T(1, 2, 3, 900), "0D:1H:2M:3S."},
        {base, base + 2 + T(5, 0), "2D:5H:0M:0S."},
        {base + T(1, 2, 3), base, "0D:-1H:-2M:-3S."},
        {base + 2 + T(5, 0), base, "-2D:-5H:0M:0S."},
        {base, base, "0D:0H:0M:0S."},
        {base, base + T(0, 0, 0, 999), "0D:0H:0M:0S."},
        // stored instants whose binary difference falls a hair short of the whole span
        {44000 + T(0, 7), 44002 + T(5, 7), "2D:5H:0M:0S."},
        {44000 + T(1, 21), 44002 + T(6, 21), "2D:5H:0M:0S."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GnLibre::TimeEllapsed(c.ini, c.fin), QString::fromLatin1(c.expected));
    }
}

} // namespace
