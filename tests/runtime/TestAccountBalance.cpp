/*
 * Checks the text an operator reads about an export: which accounts changed since the previous
 * one, and when that one was made. Lists of totals built from short strings go through
 * accountChanges, and its result through changeLines, which is compared line by line. The second
 * half gives ISO times to readableTimestamp. Both tests replace the shared format settings and put
 * the saved ones back at the end, so the checks in between must not leave the test early.
 */
#include "runtime/AccountBalance.h"

#include "runtime/Regional.h"
#include "runtime/Timestamp.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace rt;

namespace {

// Reads a decimal with a point whatever the regional settings are. Text that does not parse marks
// the test failed but still returns a value.
ExactDecimal dec(const char* text) {
    ExactDecimal d;
    EXPECT_TRUE(ExactDecimal::parse(QString::fromLatin1(text), QLatin1Char('.'), d)) << text;
    return d;
}

// "account:debits:credits" entries, or "account:debits:credits:amount of no nature", in
// account order.
QList<AccountTotals> totals(std::initializer_list<const char*> entries) {
    QList<AccountTotals> list;
    for (const char* e : entries) {
        const QStringList parts = QString::fromUtf8(e).split(QLatin1Char(':'));
        AccountTotals t{parts[0], 1, dec(parts[1].toLatin1().constData()), dec(parts[2].toLatin1().constData()), 0, {}};
        // A fourth part stands for one movement of no nature: "2505:0:0:0.05" gives a count of 1
        // and an amount of 0.05.
        if (parts.size() > 3) {
            t.unsignedMovements = 1;
            t.unsignedAmount = dec(parts[3].toLatin1().constData());
        }
        list << t;
    }
    return list;
}

} // namespace

TEST(AccountBalance, NamesExactlyTheAccountsWhoseTotalsChanged) {
    const FormatSettings saved = formatSettings();
    FormatSettings fs = saved;
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    // With no separator set, the expected dates keep the slashes written in the format.
    fs.DateSeparator = QChar();
    setFormatSettings(fs);
    // As a manifest written here has it: local time and its offset.
    const QString end = QDateTime(QDate(2020, 11, 1), QTime(8, 15, 3, 20)).toOffsetFromUtc(
        QDateTime(QDate(2020, 11, 1), QTime(8, 15, 3, 20)).offsetFromUtc()).toString(Qt::ISODateWithMs);
    struct Case {
        const char* name;
        QList<AccountTotals> before, after;
        QStringList lines;
    };
    // Amounts compare by value, so 1.5 and 1.50 are no change, while 1234567.5 against 1234567.75
    // is one and prints as 1.234.567,50 → 1.234.567,75. An account found on one side only counts
    // as zero on the other. The heading counts accounts, not amounts. In the case of no nature,
    // 1105 gains a movement of amount zero and is still not listed.
    const Case cases[] = {
        {"Unchanged, also with other places", totals({"1105:1.5:0", "2370:0:1.5"}), totals({"1105:1.50:0", "2370:0:1.5"}),
         {QStringLiteral("Sin cambios frente a la exportación anterior (01/11/2020 08:15:03)")}},
        {"One amount", totals({"1105:1234567.5:0", "2370:0:10"}), totals({"1105:1234567.75:0", "2370:0:10"}),
         {QStringLiteral("Cambios frente a la exportación anterior (01/11/2020 08:15:03): 1 cuenta"),
          QStringLiteral("  1105: débitos 1.234.567,50 → 1.234.567,75; créditos 0,00 → 0,00")}},
        {"Added and removed", totals({"1105:5:0", "2370:0:5"}), totals({"1105:5:0", "2380:0:5"}),
         {QStringLiteral("Cambios frente a la exportación anterior (01/11/2020 08:15:03): 2 cuentas"),
          QStringLiteral("  2370: débitos 0,00 → 0,00; créditos 5,00 → 0,00"),
          QStringLiteral("  2380: débitos 0,00 → 0,00; créditos 0,00 → 5,00")}},
        {"Everything new", {}, totals({"1105:1:2"}),
         {QStringLiteral("Cambios frente a la exportación anterior (01/11/2020 08:15:03): 1 cuenta"),
          QStringLiteral("  1105: débitos 0,00 → 1,00; créditos 0,00 → 2,00")}},
        // A movement of no nature moved to another account changes both, in neither total;
        // the line names such amounts only where either side has any.
        {"No nature moved", totals({"1105:5:0", "2505:0:0:0.05"}), totals({"1105:5:0:0", "2510:0:0:0.05"}),
         {QStringLiteral("Cambios frente a la exportación anterior (01/11/2020 08:15:03): 2 cuentas"),
          QStringLiteral("  2505: débitos 0,00 → 0,00; créditos 0,00 → 0,00; sin naturaleza 0,05 → 0,00"),
          QStringLiteral("  2510: débitos 0,00 → 0,00; créditos 0,00 → 0,00; sin naturaleza 0,00 → 0,05")}},
        // An account holding a line break stays on its own line.
        {"Control characters", totals({"11\n05:1:0"}), totals({"11\n05:2:0"}),
         {QStringLiteral("Cambios frente a la exportación anterior (01/11/2020 08:15:03): 1 cuenta"),
          QStringLiteral("  11\\n05: débitos 1,00 → 2,00; créditos 0,00 → 0,00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comma is the decimal mark and the point groups the thousands, passed here and not
        // taken from the settings.
        EXPECT_EQ(changeLines(end, accountChanges(c.before, c.after), QLatin1Char(','), QLatin1Char('.')), c.lines);
    }
    setFormatSettings(saved);
}

// The times the operator reads: his regional date, a 24-hour clock, his own time zone.
TEST(AccountBalance, TimesReadInTheRegionalDateAndA24HourClock) {
    const FormatSettings saved = formatSettings();
    // Gives a time of 3 January 2027 on this machine's clock, with its offset, so the expected
    // hour is the one passed in. Day and month differ, so swapping them would show.
    const auto local = [](int h, int m, int s, int ms) {
        const QDateTime t(QDate(2027, 1, 3), QTime(h, m, s, ms));
        return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
    };
    struct Case { const char* formato; QString iso; const char* leido; };
    // Fractions are dropped, not rounded: 07:05:09.999 stays at second 09. Midnight reads
    // 00:00:00, and text that is no time, such as "ayer", comes back as it was.
    const Case cases[] = {
        {"dd/mm/yyyy", local(18, 33, 39, 812), "03/01/2027 18:33:39"},
        {"dd/mm/yyyy", local(0, 0, 0, 0), "03/01/2027 00:00:00"},
        {"mm-dd-yyyy", local(7, 5, 9, 999), "01-03-2027 07:05:09"},
        {"dd/mm/yyyy", QStringLiteral("ayer"), "ayer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso.toStdString());
        // Each case starts from the saved settings, so nothing carries over from the case before.
        FormatSettings fs = saved;
        fs.ShortDateFormat = QString::fromLatin1(c.formato);
        fs.DateSeparator = QChar();
        setFormatSettings(fs);
        EXPECT_EQ(readableTimestamp(c.iso), QString::fromLatin1(c.leido));
    }
    // Written where the clock is another: the same instant on this machine's clock.
    const QDateTime utc(QDate(2027, 1, 3), QTime(18, 33, 39), Qt::UTC);
    FormatSettings fs = saved;
    // Here "mm" is the month. Qt's pattern below needs "MM" for it, because its "mm" means
    // minutes.
    fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    fs.DateSeparator = QChar();
    setFormatSettings(fs);
    EXPECT_EQ(readableTimestamp(QStringLiteral("2027-01-03T18:33:39.812+00:00")),
              utc.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    setFormatSettings(saved);
}
