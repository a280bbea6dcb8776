/*
 * Clicking the date button opens a calendar popup and does not return until it closes; OnClick
 * fires after that, when Fecha() already holds the picked date as text or "Unknown". Since the
 * click blocks, each test queues what the operator does with whenOpen before it calls click().
 */
#include "controls/QvFecha.h"
#include "runtime/Regional.h"
#include "ui/Application.h"

#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Switches the application-wide date format for one scope. The old settings are saved before the
// constructor body changes them and come back even when an assertion leaves the test early.
struct ShortDate {
    rt::FormatSettings saved = rt::formatSettings();
    explicit ShortDate(const char* mask) {
        rt::FormatSettings fs = saved;
        fs.ShortDateFormat = QString::fromLatin1(mask);
        fs.DateSeparator = QChar();
        rt::setFormatSettings(fs);
    }
    ~ShortDate() { rt::setFormatSettings(saved); }
};

// Acts on the open popup once its event loop runs, as the operator would.
void whenOpen(controls::TQvFecha& b, std::function<void(QCalendarWidget*)> act) {
    // The connection serves one popup only, so a later click needs its own call. The zero timer
    // puts the action off until the popup's event loop is running.
    QObject::connect(&b, &controls::TQvFecha::popupShown, &b, [&b, act] {
        QTimer::singleShot(0, &b, [&b, act] { act(b.calendar()); });
    }, Qt::SingleShotConnection);
}

TEST(QvFecha, HoldsThePickedDateInTheShortDateFormatWhenTheClickReachesTheForm) {
    const struct { const char* mask; QString expected; } cases[] = {
        {"dd/mm/yyyy", QStringLiteral("31/10/2020")},
        {"yyyy-mm-dd", QStringLiteral("2020-10-31")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        ShortDate fmt(c.mask);
        controls::TQvFecha b;
        QString seen;
        b.OnClick = [&](QObject* s) { seen = static_cast<controls::TQvFecha*>(s)->Fecha(); };
        whenOpen(b, [](QCalendarWidget* cal) {
            ASSERT_NE(cal, nullptr);
            cal->setSelectedDate(QDate(2020, 10, 31));
            QTest::keyClick(cal->findChild<QTableView*>(), Qt::Key_Return);
        });
        b.click();
        EXPECT_EQ(b.Fecha(), c.expected);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(b.calendar(), nullptr);
    }
}

TEST(QvFecha, ClosedWithoutADateIsUnknown) {
    controls::TQvFecha b;
    QStringList seen;
    b.OnClick = [&](QObject*) { seen << b.Fecha(); };
    whenOpen(b, [](QCalendarWidget* cal) { QTest::keyClick(cal->findChild<QTableView*>(), Qt::Key_Return); });
    b.click();
    // Return without choosing a day accepts the date the calendar opened on, so this is a pick
    // after all.
    ASSERT_NE(b.Fecha(), QStringLiteral("Unknown"));

    // A later pick that is abandoned forgets the earlier date.
    whenOpen(b, [](QCalendarWidget* cal) { cal->window()->close(); });
    b.click();
    EXPECT_EQ(b.Fecha(), QStringLiteral("Unknown"));
    // The abandoned popup fired OnClick too.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], QStringLiteral("Unknown"));

    // Escape closes it the same way.
    whenOpen(b, [](QCalendarWidget* cal) { QTest::keyClick(cal->findChild<QTableView*>(), Qt::Key_Escape); });
    b.click();
    EXPECT_EQ(b.Fecha(), QStringLiteral("Unknown"));
}

TEST(QvFecha, BatchModeOpensNoPopup) {
    ui::Application()->setBatch(true);
    controls::TQvFecha b;
    bool opened = false;
    QObject::connect(&b, &controls::TQvFecha::popupShown, [&] { opened = true; });
    int clicks = 0;
    b.OnClick = [&](QObject*) { ++clicks; };
    b.click();
    // The batch flag belongs to the whole application, so it is put back for the tests that
    // follow.
    ui::Application()->setBatch(false);
    EXPECT_FALSE(opened);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.Fecha(), QStringLiteral("Unknown"));
}

} // namespace
