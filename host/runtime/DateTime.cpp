/*
 * Converts day-count values to and from calendar parts, text under the regional settings and ISO
 * storage text, and reads the local clock. Decoding and formatting go through split, which rounds
 * to the millisecond, so the date and the time reported for one value agree close to midnight. The
 * text readers check the layout, leave the ranges to TryEncodeDate and TryEncodeTime, and join a
 * time to its date with combine. Now shares a cached zone offset across the process, which
 * RefreshLocalZone invalidates, while FormatDateTime keeps a per-thread flag during the expansion
 * of the short date.
 */
#include "DateTime.h"

#include "Exceptions.h"
#include "Regional.h"

#include <QLocale>
#include <QDateTime>
#include <QVarLengthArray>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>

namespace rt {

namespace {

// Days from 1 January of year 1 to 30 December 1899.
constexpr int64_t DateDelta = 693594;
constexpr int64_t MSecsPerDayI = 86400000;

// The first index is the result of IsLeapYear, so the two rows differ in February alone.
const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Splits a value into a day number since 1 January of year 1 and milliseconds of the day,
// rounding to the nearest millisecond so encoded times read back exactly.
void split(TDateTime dt, int64_t& dayNumber, int64_t& msOfDay) {
    // Truncation, not floor, matches the rule for negative values: -1.25 gives day -1 and a
    // fraction of 0.25, which is 29 December 1899 at 06:00.
    double whole = std::trunc(dt);
    double frac = std::fabs(dt - whole);
    int64_t ms = std::llround(frac * MSecsPerDay);
    int64_t day = static_cast<int64_t>(whole);
    // Rounding can reach a full day: 1.9999999999 is less than half a millisecond short of day 2,
    // so it becomes day 2 at midnight and the hour never reads 24.
    if (ms >= MSecsPerDayI) {
        ms -= MSecsPerDayI;
        day += dt < 0 ? -1 : 1;
    }
    dayNumber = day + DateDelta;
    msOfDay = ms;
}

// Peels off whole 400-, 100-, 4- and 1-year blocks, then walks the months with what is left. A day
// before year 1 gives 0 for all three parts instead of an error, so callers must expect a month
// and a day of 0.
void decodeDayNumber(int64_t dayNumber, uint16_t& year, uint16_t& month, uint16_t& day) {
    if (dayNumber <= 0) {
        year = month = day = 0;
        return;
    }
    // Day 1 is 1 January of year 1.
    int64_t t = dayNumber - 1;
    int64_t y = 1;
    const int64_t D400 = 146097, D100 = 36524, D4 = 1461;
    y += (t / D400) * 400; t %= D400;
    int64_t c = t / D100;
    // A 400-year cycle is one day longer than four centuries of 36524 days. On its last day, such
    // as 31 December 2000, t is 146096 and the quotient is 4, though the day still belongs to the
    // fourth century, index 3.
    if (c == 4) c = 3;
    y += c * 100; t -= c * D100;
    y += (t / D4) * 4; t %= D4;
    int64_t q = t / 365;
    // The same correction for 31 December of a leap year that ends a four-year block: t is 1460,
    // and 1460 / 365 gives 4 where the year index is 3.
    if (q == 4) q = 3;
    y += q; t -= q * 365;
    const bool leap = IsLeapYear(static_cast<int>(y));
    int m = 0;
    while (t >= kMonthDays[leap][m]) {
        t -= kMonthDays[leap][m];
        ++m;
    }
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(m + 1);
    day = static_cast<uint16_t>(t + 1);
}

// Text builder on the stack: the date texts of the export are short and frequent.
class TextBuf {
public:
    // Has the same name and argument as QString's append, so that appendNumber can write to either
    // type.
    void append(QChar c) { mBuf.append(c.unicode()); }
    TextBuf& operator+=(QChar c) { append(c); return *this; }
    TextBuf& operator+=(const QString& s) {
        mBuf.append(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
        return *this;
    }
    QString toString() const { return QString(reinterpret_cast<const QChar*>(mBuf.constData()), mBuf.size()); }

private:
    // Up to 64 characters stay inside the object; a longer text moves to the heap by itself.
    QVarLengthArray<char16_t, 64> mBuf;
};

// The width is a minimum: 7 at width 2 gives "07", while 123 at width 2 stays "123".
template <class Out>
void appendNumber(Out& out, unsigned value, int width) {
    char buf[16];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse below. The test stands at the
    // end so that 0 still yields one digit.
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = n; i < width; ++i) out.append(QLatin1Char('0'));
    while (n) out.append(QLatin1Char(buf[--n]));
}

// A date and a time of day as one value: for dates before 30 December 1899 the time
// counts away from zero, as the split above reads it.
TDateTime combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

} // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1..12 has 0 days, which keeps the table index in range and leaves no day of it
// valid.
int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthDays[IsLeapYear(year)][month - 1];
}

// Leaves out untouched when it returns false, as TryEncodeTime does, so read the result only after
// success.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    const bool leap = IsLeapYear(year);
    int64_t d = day;
    for (int i = 0; i < month - 1; ++i) d += kMonthDays[leap][i];
    const int64_t y = year - 1;
    // Adds the days of the full years before this one, with their leap days, then shifts the
    // origin. For 1 January 1900: 1 + 1899 * 365 + 474 - 18 + 4 - 693594 = 2, two days after 30
    // December 1899.
    d += y * 365 + y / 4 - y / 100 + y / 400 - DateDelta;
    out = static_cast<double>(d);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 || msec >= 1000)
        return false;
    // The sum is in milliseconds, so 06:00 is 21600000 / 86400000 = 0.25. The result stays below 1
    // because the checks above exclude hour 24.
    out = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day) {
    int64_t dn, ms;
    split(dt, dn, ms);
    decodeDayNumber(dn, year, month, day);
}

void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) {
    int64_t dn, ms;
    split(dt, dn, ms);
    hour = static_cast<uint16_t>(ms / 3600000);
    minute = static_cast<uint16_t>(ms / 60000 % 60);
    second = static_cast<uint16_t>(ms / 1000 % 60);
    msec = static_cast<uint16_t>(ms % 1000);
}

void DecodeDateTime(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& minute, uint16_t& second, uint16_t& msec) {
    // The two calls split the same value separately but round it alike, so a time rounded up to
    // midnight comes with the next day's date.
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, second, msec);
}

// This is the date after rounding, not a plain truncation: 1.9999999999 gives 2, and TimeOf gives
// 0 for the same value.
TDateTime DateOf(TDateTime dt) {
    int64_t dn, ms;
    split(dt, dn, ms);
    return static_cast<double>(dn - DateDelta);
}

// The result is never negative, even for dates before 30 December 1899: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime dt) {
    int64_t dn, ms;
    split(dt, dn, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

namespace {

// The local offset is looked up at most once a minute: a time-zone lookup per call costs
// more than everything else a progress update does.
struct OffsetCache {
    std::atomic<int64_t> offsetMs{0};
    std::atomic<int64_t> minute{-1};  // the UTC minute the offset was taken for; -1: none
};
// One instance serves all threads, hence the atomic fields; it is built on the first call.
OffsetCache& offsetCache() {
    static OffsetCache c;
    return c;
}

// tm_gmtoff counts seconds east of UTC with daylight saving included, so an offset of one hour
// returns 3600000. If the conversion fails, the result is 0 and Now() reads as UTC.
int64_t localOffsetMs(int64_t utcMs) {
    tzset();  // localtime_r alone never reads TZ again
    const time_t t = time_t(utcMs / 1000);
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return int64_t(local.tm_gmtoff) * 1000;
}

} // namespace

void RefreshLocalZone() {
    // No current minute count equals -1, so the next Now() has to look the offset up again.
    offsetCache().minute.store(-1, std::memory_order_relaxed);
}

TDateTime Now() {
    using namespace std::chrono;
    OffsetCache& c = offsetCache();
    const int64_t utcMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t minute = utcMs / 60000;
    // The key is the UTC minute itself, not the time elapsed since the last lookup. A
    // daylight-saving switch on a full minute is therefore seen by the first call after it, and a
    // system clock set back also forces a lookup.
    if (c.minute.load(std::memory_order_relaxed) != minute) {
        c.offsetMs.store(localOffsetMs(utcMs), std::memory_order_relaxed);
        c.minute.store(minute, std::memory_order_relaxed);
    }
    // 25569 is 1 January 1970 as a day count from 30 December 1899.
    return 25569.0 + double(utcMs + c.offsetMs.load(std::memory_order_relaxed)) / MSecsPerDay;
}

TDateTime Date() { return DateOf(Now()); }

namespace {
// Set while "ddddd" is being expanded. Being per thread, it does not affect a mask that another
// thread is formatting at that moment.
thread_local bool gInShortDate = false;
} // namespace

// Walks the mask once, with p as the shared position: each branch must move p forward, either
// through count or by hand, or the loop would not end.
QString FormatDateTime(const QString& mask, TDateTime dt) {
    const FormatSettings& fs = formatSettings();
    int64_t dn, ms;
    split(dt, dn, ms);
    uint16_t year, month, day;
    decodeDayNumber(dn, year, month, day);
    const unsigned hour = unsigned(ms / 3600000), minute = unsigned(ms / 60000 % 60),
                   second = unsigned(ms / 1000 % 60), msec = unsigned(ms % 1000);

    TextBuf out;
    const QChar* p = mask.constData();
    const QChar* end = p + mask.size();
    bool lastWasHour = false;
    auto lower = [](QChar c) { const ushort u = c.unicode(); return (u >= 'A' && u <= 'Z') ? ushort(u + 32) : u; };
    // Consumes a run of the same letter in either case and returns its length, so "Dd" counts as
    // two. The length selects the form of the element.
    auto count = [&](QChar c) {
        int n = 0;
        const ushort lc = lower(c);
        while (p < end && lower(*p) == lc) { ++p; ++n; }
        return n;
    };
    while (p < end) {
        const QChar c = *p;
        switch (lower(c)) {
        case 'd': {
            const int n = count(c);
            if (n <= 2) appendNumber(out, day, n);
            else if (n == 3) out += QLocale::system().dayName(QDate(year, month, day).dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4) out += QLocale::system().dayName(QDate(year, month, day).dayOfWeek(), QLocale::LongFormat);
            else if (!gInShortDate) {
                // "ddddd" is the short date format; one that names itself again would never
                // end, so inside it the element is the day number.
                gInShortDate = true;
                // The flag has to be cleared on an exception too, or later "ddddd" elements on
                // this thread would print only the day number.
                try {
                    out += FormatDateTime(fs.ShortDateFormat, dt);
                } catch (...) {
                    gInShortDate = false;
                    throw;
                }
                gInShortDate = false;
            } else appendNumber(out, day, 2);
            lastWasHour = false;
            break;
        }
        case 'm': {
            const int n = count(c);
            // Separators, quoted text and other literals leave lastWasHour set, so "hh:mm" writes
            // minutes, while in "hh:nn mm" the "n" has cleared it and "mm" is the month. Three or
            // more letters mean the month name even after an hour.
            if (lastWasHour && n <= 2) appendNumber(out, minute, n);
            else if (n <= 2) appendNumber(out, month, n);
            else if (n == 3) out += QLocale::system().monthName(month, QLocale::ShortFormat);
            else out += QLocale::system().monthName(month, QLocale::LongFormat);
            lastWasHour = false;
            break;
        }
        case 'y': {
            const int n = count(c);
            // One or two letters both give two digits, so 2005 is "05" under "y" as well; three or
            // more give four.
            if (n <= 2) appendNumber(out, year % 100, 2);
            else appendNumber(out, year, 4);
            lastWasHour = false;
            break;
        }
        case 'h': appendNumber(out, hour, count(c) >= 2 ? 2 : 1); lastWasHour = true; break;
        case 'n': appendNumber(out, minute, count(c) >= 2 ? 2 : 1); lastWasHour = false; break;
        case 's': appendNumber(out, second, count(c) >= 2 ? 2 : 1); lastWasHour = false; break;
        // One or two letters write the milliseconds unpadded and three or more pad them: 5 ms is
        // "5" under "z" and "005" under "zzz".
        case 'z': appendNumber(out, msec, count(c) >= 3 ? 3 : 1); lastWasHour = false; break;
        case '/': out += fs.DateSeparator; ++p; break;
        case ':': out += fs.TimeSeparator; ++p; break;
        case '"':
        case '\'': {
            // The text runs to the next quote of the same kind, so the other kind can stand inside
            // it. Without a closing quote it runs to the end of the mask.
            const QChar q = c;
            ++p;
            while (p < end && *p != q) out += *p++;
            if (p < end) ++p;
            break;
        }
        case 'a': {
            // Only the full "am/pm" is an element; an "a" in any other place is copied as it
            // stands.
            if (QStringView(p, end - p).startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                out += hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                p += 5;
            } else {
                out += c;
                ++p;
            }
            break;
        }
        default: out += c; ++p; break;
        }
    }
    return out.toString();
}

QString DateToStr(TDateTime dt) { return FormatDateTime(formatSettings().ShortDateFormat, dt); }

QString DateTimeToStr(TDateTime dt) {
    QString s = DateToStr(dt);
    // A value at midnight shows as the date alone. Comparing with 0 is exact here because TimeOf
    // has already rounded to whole milliseconds.
    if (TimeOf(dt) != 0) s += QLatin1Char(' ') + FormatDateTime(formatSettings().LongTimeFormat, dt);
    return s;
}

namespace {

// Reads up to three numbers separated by single non-digit separators, then an optional
// time "h:n[:s[.z]]" after blanks. `thisYear` is the year of a date without one and the
// centre of the two-digit-year window.
bool scanDate(const QString& text, TDateTime& out, bool allowTime, int thisYear) {
    const FormatSettings& fs = formatSettings();
    const QString t = text.trimmed();
    qsizetype i = 0;
    int nums[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int n = 0;
    while (n < 3) {
        int v = 0, d = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong number, hence the ASCII limit.
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            v = v * 10 + (t[i].unicode() - '0');
            // A fifth digit rejects the text, which also keeps v from overflowing.
            if (++d > 4) return false;
            ++i;
        }
        if (d == 0) return false;
        nums[n] = v;
        digits[n] = d;
        ++n;
        if (i < t.size() && (t[i] == fs.DateSeparator || t[i] == QLatin1Char('/') || t[i] == QLatin1Char('-') ||
                             t[i] == QLatin1Char('.'))) {
            ++i;
            // A separator after the third number is refused, so "1.2.2024." does not read. After
            // the second number it promises a third, so "1/2/" fails on the missing digits.
            if (n == 3) return false;
            continue;
        }
        break;
    }
    if (n < 2) return false;

    // Order of the parts from the short date format.
    QString order;
    // Keeps the first occurrence of each letter: "dd/MM/yyyy" gives "dmy" and "M/d/yy" gives
    // "mdy". A mask without all three falls back to "dmy".
    for (QChar c : fs.ShortDateFormat) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l)) order += l;
    }
    if (order.size() != 3) order = QStringLiteral("dmy");

    int y = thisYear, m = 0, d = 0;
    // Starts at 4 so that the current year, used when the text has none, skips the two-digit
    // adjustment below.
    int yDigits = 4;
    if (n == 3) {
        for (int k = 0; k < 3; ++k) {
            const QChar which = order[k];
            if (which == QLatin1Char('d')) d = nums[k];
            else if (which == QLatin1Char('m')) m = nums[k];
            else { y = nums[k]; yDigits = digits[k]; }
        }
    } else {
        // Two numbers follow the mask's order without its year: "yyyy-mm-dd" leaves "md", so "3/4"
        // is 4 March.
        QString dm = order;
        dm.remove(QLatin1Char('y'));
        for (int k = 0; k < 2; ++k) {
            if (dm[k] == QLatin1Char('d')) d = nums[k];
            else m = nums[k];
        }
    }
    // The digits typed decide, not the value: "0076" is the year 76.
    if (yDigits <= 2) {
        // Two-digit years fall within fifty years of the current one.
        y += thisYear / 100 * 100;
        // The century of thisYear is tried first, then moved by one if the result falls outside
        // the window. With thisYear 1980, "20" becomes 1920, which is not after 1930, and so ends
        // as 2020.
        if (y > thisYear + 50) y -= 100;
        else if (y <= thisYear - 50) y += 100;
    }
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date)) return false;

    while (i < t.size() && t[i].unicode() <= 32) ++i;
    if (i == t.size()) {
        out = date;
        return true;
    }
    // Date-only callers reject whatever follows the date, even a valid time.
    if (!allowTime) return false;
    int parts[4] = {0, 0, 0, 0};
    int np = 0;
    while (np < 4) {
        int v = 0, dd = 0;
        while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9') {
            v = v * 10 + (t[i].unicode() - '0');
            if (++dd > 3) return false;
            ++i;
        }
        if (dd == 0) return false;
        parts[np++] = v;
        // The regional separator or ":" may follow the hour and the minute; a point counts only
        // after the seconds. The number after it is taken as whole milliseconds, so ".5" is 5 ms
        // here, whereas TryIsoToDateTime reads it as a fraction, 500 ms.
        if (i < t.size() && (t[i] == fs.TimeSeparator || t[i] == QLatin1Char(':')) && np < 3) { ++i; continue; }
        if (i < t.size() && t[i] == QLatin1Char('.') && np == 3) { ++i; continue; }
        break;
    }
    // Hour and minute are both required, and nothing may follow the time: "10" alone fails,
    // "10:30" reads.
    if (i != t.size() || np < 2) return false;
    TDateTime time;
    if (!TryEncodeTime(parts[0], parts[1], parts[2], parts[3], time)) return false;
    out = combine(date, time);
    return true;
}

} // namespace

bool TryStrToDate(const QString& text, TDateTime& out) {
    return scanDate(text, out, false, QDate::currentDate().year());
}

// Only the year of today matters; it makes the result independent of the system clock.
bool TryStrToDate(const QString& text, TDateTime& out, TDateTime today) {
    uint16_t year, month, day;
    DecodeDate(today, year, month, day);
    return scanDate(text, out, false, year);
}

bool TryStrToDateTime(const QString& text, TDateTime& out) {
    return scanDate(text, out, true, QDate::currentDate().year());
}

TDateTime StrToDate(const QString& text) {
    TDateTime r;
    if (!TryStrToDate(text, r)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return r;
}

TDateTime StrToDateTime(const QString& text) {
    TDateTime r;
    if (!TryStrToDateTime(text, r)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return r;
}

QString DateTimeToIso(TDateTime dt) {
    int64_t dn, ms;
    split(dt, dn, ms);
    uint16_t y, mo, d;
    decodeDayNumber(dn, y, mo, d);
    QString out;
    // 23 is the length of the longest usual form, "YYYY-MM-DD HH:MM:SS.zzz".
    out.reserve(23);
    appendNumber(out, y, 4); out += QLatin1Char('-');
    appendNumber(out, mo, 2); out += QLatin1Char('-');
    appendNumber(out, d, 2); out += QLatin1Char(' ');
    appendNumber(out, unsigned(ms / 3600000), 2); out += QLatin1Char(':');
    appendNumber(out, unsigned(ms / 60000 % 60), 2); out += QLatin1Char(':');
    appendNumber(out, unsigned(ms / 1000 % 60), 2);
    // Whole seconds are written without a fraction, which TryIsoToDateTime accepts as optional.
    if (ms % 1000) {
        out += QLatin1Char('.');
        appendNumber(out, unsigned(ms % 1000), 3);
    }
    return out;
}

bool TryIsoToDateTime(const QString& text, TDateTime& out) {
    // YYYY-MM-DD[( |T)HH:MM[:SS[.fff...]]]
    const QString t = text.trimmed();
    // Reads exactly len ASCII digits at a fixed position and fails, without reading past the end,
    // when the text is too short.
    auto num = [&](qsizetype at, int len, int& v) {
        if (at + len > t.size()) return false;
        v = 0;
        for (int k = 0; k < len; ++k) {
            const ushort c = t[at + k].unicode();
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, s = 0, msec = 0;
    // The order matters: the length test must precede t[4] and t[7], which would otherwise index
    // beyond a short text.
    if (!num(0, 4, y) || t.size() < 10 || t[4] != QLatin1Char('-') || !num(5, 2, mo) || t[7] != QLatin1Char('-') ||
        !num(8, 2, d))
        return false;
    TDateTime date;
    if (!TryEncodeDate(y, mo, d, date)) return false;
    qsizetype i = 10;
    if (i < t.size()) {
        if (t[i] != QLatin1Char(' ') && t[i] != QLatin1Char('T')) return false;
        // A time needs at least hour and minute, five characters after the separator, so the size
        // is checked before t[i + 3] is read.
        if (!num(i + 1, 2, h) || t.size() < i + 6 || t[i + 3] != QLatin1Char(':') || !num(i + 4, 2, mi)) return false;
        i += 6;
        if (i < t.size() && t[i] == QLatin1Char(':')) {
            if (!num(i + 1, 2, s)) return false;
            i += 3;
            if (i < t.size() && t[i] == QLatin1Char('.')) {
                ++i;
                // The weight falls 100, 10, 1 and then 0: ".5" gives 500 and ".1239" gives 123, as
                // digits past the third are cut off, not rounded.
                int scale = 100;
                while (i < t.size() && t[i].isDigit()) {
                    msec += (t[i].unicode() - '0') * scale;
                    scale /= 10;
                    ++i;
                }
            }
        }
        // Leftover text fails the whole read, including a zone suffix such as "Z".
        if (i != t.size()) return false;
    }
    TDateTime time;
    // With a date alone the parts are still 0, so the value is midnight.
    if (!TryEncodeTime(h, mi, s, msec, time)) return false;
    out = combine(date, time);
    return true;
}

} // namespace rt
