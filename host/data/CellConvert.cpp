/*
 * Converts data set cells from one storage kind to another and parses the texts this needs.
 * convertCell picks the rule by target kind, then by source kind; a pair without a rule, or a text
 * that does not parse, ends in a database error naming the value and the field. Texts are tried in
 * the fixed, locale-independent form first and then by the runtime's own parsers.
 */
#include "CellConvert.h"

#include "DataErrors.h"

#include "runtime/NumberFormat.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace data {

namespace {

// Reads yyyy-mm-dd, optionally followed by a blank or T and hh:mm, then seconds and a fraction.
// Blanks at both ends are skipped by moving i and n. The result is written only on success, so a
// refused text leaves out as it was.
template <class Ch> bool parseIso(const Ch* p, size_t n, rt::TDateTime& out) {
    size_t i = 0;
    while (i < n && p[i] <= ' ') ++i;
    while (n > i && p[n - 1] <= ' ') --n;
    // Reads exactly len digits at a position, and fails instead of reading past the end.
    auto dig = [&](size_t at, int len, int& v) {
        if (at + size_t(len) > n) return false;
        v = 0;
        for (int k = 0; k < len; ++k) {
            const auto c = p[at + size_t(k)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + int(c - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    // The length test comes before the separators are looked at, which keeps p[i + 4] and p[i + 7]
    // inside the text.
    if (!dig(i, 4, y) || n < i + 10 || p[i + 4] != '-' || !dig(i + 5, 2, mo) || p[i + 7] != '-' || !dig(i + 8, 2, d))
        return false;
    size_t k = i + 10;
    if (k < n) {
        if (p[k] != ' ' && p[k] != 'T') return false;
        if (!dig(k + 1, 2, h) || k + 6 > n || p[k + 3] != ':' || !dig(k + 4, 2, mi)) return false;
        k += 6;
        if (k < n && p[k] == ':') {
            if (!dig(k + 1, 2, s)) return false;
            k += 3;
            if (k < n && p[k] == '.') {
                ++k;
                int64_t nanos = 0;
                int digits = 0;
                while (k < n && p[k] >= '0' && p[k] <= '9') {
                    // Digits after the ninth are passed over but not counted, so a long fraction
                    // cannot overflow nanos.
                    if (digits < 9) {
                        nanos = nanos * 10 + int(p[k] - '0');
                        ++digits;
                    }
                    ++k;
                }
                if (digits == 0) return false;
                for (; digits < 9; ++digits) nanos *= 10;
                // Rounds to the nearest millisecond: .1235 becomes 123500000 nanoseconds, and
                // adding 500000 before the division gives 124.
                ms = int((nanos + 500000) / 1000000);
                if (ms > 999) ms = 999;   // 59.9996 s stays in its second
            }
        }
        // A time-zone offset of a timestamptz column: the wall-clock time is kept.
        if (k < n && (p[k] == '+' || p[k] == '-' || p[k] == 'Z')) k = n;
        if (k != n) return false;
    }
    rt::TDateTime date, time;
    if (!rt::TryEncodeDate(y, mo, d, date) || !rt::TryEncodeTime(h, mi, s, ms, time)) return false;
    // The fraction counts forward from midnight even when the day number is negative: day -2 at
    // 06:00 is -2 - 0.25 = -2.25.
    out = date < 0 ? date - time : date + time;
    return true;
}

// Takes plain decimal digits with an optional minus. The whole trimmed text has to be used up, so
// "12a" fails, as does a number beyond 64 bits. Use out only when the result is true, since "12a"
// has already stored 12 there.
bool parseCInt(QStringView s, int64_t& out) {
    const QByteArray b = s.trimmed().toLatin1();
    const char* e = b.constData() + b.size();
    auto r = std::from_chars(b.constData(), e, out);
    return r.ec == std::errc() && r.ptr == e && !b.isEmpty();
}

bool parseBoolText(QStringView s, bool& out) {
    const QStringView t = s.trimmed();
    static const char* const yes[] = {"1", "t", "true", "y", "yes"};
    static const char* const no[] = {"0", "f", "false", "n", "no"};
    for (const char* w : yes)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) { out = true; return true; }
    for (const char* w : no)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) { out = false; return true; }
    return false;
}

// The cell has to hold the type that belongs to from, otherwise std::get throws. Dates are held as
// double, like floats.
QString cellText(const Cell& c, Storage from) {
    switch (from) {
    case Storage::Int: return QString::number(std::get<int64_t>(c));
    case Storage::Float: return exactFloatText(std::get<double>(c));
    case Storage::DateTime: return rt::DateTimeToIso(std::get<double>(c));
    case Storage::Bool: return std::get<bool>(c) ? QStringLiteral("True") : QStringLiteral("False");
    case Storage::Text: return std::get<QString>(c);
    case Storage::Bytes: return QString::fromLatin1(std::get<QByteArray>(c));
    }
    return QString();
}

} // namespace

bool parseIsoDateTime(QStringView text, rt::TDateTime& out) {
    return parseIso(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()), out);
}

bool parseIsoDateTime(const char* text, size_t n, rt::TDateTime& out) {
    // Unsigned, because with a signed char the bytes above 127 would be negative and be trimmed as
    // blanks.
    return parseIso(reinterpret_cast<const unsigned char*>(text), n, out);
}

// Gives the shortest text that reads back as the same double, with a point whatever the locale:
// 0.1 gives "0.1".
QString exactFloatText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

bool parseCFloat(QStringView s, double& out) {
    const QByteArray b = s.trimmed().toLatin1();
    if (b.isEmpty()) return false;
    const char* p = b.constData();
    const char* e = p + b.size();
    // from_chars does not accept a leading plus.
    if (*p == '+') ++p;
    auto r = std::from_chars(p, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

namespace {
constexpr uint64_t kUnreadableBits = 0x7FF8'0000'0BAD'7E47ULL;
} // namespace

double unreadableNumber() { return std::bit_cast<double>(kUnreadableBits); }
// Compares bits because a NaN is unequal even to itself; a NaN with other bits is not taken for
// the marker.
bool isUnreadableNumber(double v) { return std::bit_cast<uint64_t>(v) == kUnreadableBits; }

Cell convertCell(const Cell& c, Storage from, Storage to, const QString& fieldName) {
    // Null stays null for every target, and a cell already of the target kind passes unchecked.
    if (cellIsNull(c) || from == to) return c;
    // Produces no Cell of its own, so it relies on databaseError not returning; the return type
    // only lets the cases below write return bad().
    auto bad = [&]() -> Cell {
        databaseError(QStringLiteral("Invalid value '%1' for field '%2'").arg(cellText(c, from), fieldName));
    };
    switch (to) {
    case Storage::Text:
        return cellText(c, from);
    case Storage::Bytes:
        return cellText(c, from).toLatin1();
    case Storage::Int:
        switch (from) {
        case Storage::Float: case Storage::DateTime: {
            const double d = std::get<double>(c);
            // Stays below 2^63, about 9.22e18, where the cast to int64_t would be undefined; NaN
            // and infinities are refused too.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return bad();
            return int64_t(rt::RoundHalfToEven(d));
        }
        case Storage::Bool: return int64_t(std::get<bool>(c) ? 1 : 0);
        case Storage::Text: {
            const QString& s = std::get<QString>(c);
            int64_t v;
            // Integers are tried before floats to keep every digit: 9007199254740993 read as a
            // double would become 9007199254740992. A text such as "1e3" falls through to the
            // float reading and gives 1000.
            if (parseCInt(s, v) || rt::TryStrToInt64(s, v)) return v;
            double d;
            // parseCFloat also accepts "inf" and "nan", hence the finite test.
            if (parseCFloat(s, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return int64_t(rt::RoundHalfToEven(d));
            return bad();
        }
        default: return bad();
        }
    case Storage::Float: case Storage::DateTime:
        switch (from) {
        // For a date target the integer is taken as the day number. Above 2^53 the double may not
        // hold it exactly.
        case Storage::Int: return double(std::get<int64_t>(c));
        case Storage::Float: case Storage::DateTime: return std::get<double>(c);
        case Storage::Bool:
            if (to == Storage::DateTime) return bad();
            return std::get<bool>(c) ? 1.0 : 0.0;
        case Storage::Text: {
            const QString& s = std::get<QString>(c);
            double d;
            if (to == Storage::DateTime) {
                rt::TDateTime dt;
                if (parseIsoDateTime(s, dt) || rt::TryStrToDateTime(s, dt)) return dt;
                return bad();
            }
            rt::Extended e;
            if (parseCFloat(s, d)) return d;
            if (rt::TryStrToFloat(s, e)) return double(e);
            return bad();
        }
        default: return bad();
        }
    case Storage::Bool:
        switch (from) {
        // Anything but zero is true, negative numbers included.
        case Storage::Int: return std::get<int64_t>(c) != 0;
        case Storage::Float: return std::get<double>(c) != 0;
        case Storage::Text: {
            bool b;
            if (parseBoolText(std::get<QString>(c), b)) return b;
            return bad();
        }
        default: return bad();
        }
    }
    return bad();
}

} // namespace data
