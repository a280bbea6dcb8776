/*
 * Reads written amounts into a 128-bit integer mantissa with a count of decimal places, adds and
 * compares them, and writes them back as text. Addition and comparison first bring both operands
 * to the larger of their two place counts through rescale and times10, which only ever append
 * zeros, so no digit is dropped. Once mOutOfRange is set it decides the result of sums,
 * comparison, sign and format, whatever the mantissa holds.
 */
#include "ExactDecimal.h"

#include <algorithm>

namespace rt {

namespace {

__extension__ typedef __int128 Int;

// 10^38: the first value with 39 digits.
constexpr Int kLimit = [] {
    Int v = 1;
    for (int i = 0; i < 38; ++i) v *= 10;
    return v;
}();

bool inRange(Int v) { return v > -kLimit && v < kLimit; }

// The check comes before the product: 10 times a value near 10^38 does not fit in 128 bits.
bool times10(Int& v, int n) {
    for (int i = 0; i < n; ++i) {
        if (v == 0) return true;
        // On false, v may already be multiplied part of the way, so the caller has to mark or
        // discard it. A nonzero value gets at most 37 products before this stops it, however large
        // n is.
        if (v >= kLimit / 10 || v <= -kLimit / 10) return false;
        v *= 10;
    }
    return true;
}

bool blank(QChar c) { return c.unicode() <= 32; }

} // namespace

bool ExactDecimal::parse(QStringView text, QChar sep, ExactDecimal& out) {
    qsizetype i = 0, end = text.size();
    while (i < end && blank(text[i])) ++i;
    while (end > i && blank(text[end - 1])) --end;
    if (i == end) {
        out = ExactDecimal();
        return true;
    }
    bool negative = false;
    if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    Int mantissa = 0;
    int places = 0, digits = 0;
    bool overflow = false, fraction = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            if (fraction) ++places;
            // After an overflow the scan goes on, so that a malformed text is still refused
            // instead of being taken as out of range.
            if (!overflow) {
                const int digit = c.unicode() - '0';
                // Tests mantissa * 10 + digit against the limit without computing it. With a limit
                // of 1000 and digit 9, (999 - 9) / 10 is 99: a mantissa of 99 passes and gives
                // 999, while 100 overflows.
                overflow = mantissa > (kLimit - 1 - digit) / 10;
                if (!overflow) mantissa = mantissa * 10 + digit;
            }
        } else if (c == sep && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    // A lone sign or separator ends here; with comma as separator, "5," and ",5" each have a digit
    // and pass.
    if (digits == 0) return false;
    long exponent = 0;
    if (i < end && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ++i;
        bool negExp = false;
        if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            negExp = text[i] == QLatin1Char('-');
            ++i;
        }
        if (i == end) return false;
        for (; i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
            exponent = std::min<long>(exponent * 10 + (text[i].unicode() - '0'), 100000);
        if (negExp) exponent = -exponent;
    }
    if (i != end) return false;

    ExactDecimal d;
    // "1,25E-3" has 2 places and exponent -3, so p is 5 and the value 125 / 10^5; "1,25E+4" gives
    // p = -2, and the mantissa grows to 12500 with no places.
    const long p = long(places) - exponent;
    if (overflow) {
        d.mOutOfRange = true;
    } else if (mantissa == 0) {
        d.mPlaces = 0;
    } else if (p < 0) {
        d.mOutOfRange = !times10(mantissa, int(std::min<long>(-p, 100)));
        d.mPlaces = 0;
    } else {
        d.mPlaces = int(p);
    }
    d.mMantissa = negative ? -mantissa : mantissa;
    out = d;
    return true;
}

bool ExactDecimal::rescale(int places) {
    if (places <= mPlaces) return true;
    if (!times10(mMantissa, places - mPlaces)) return false;
    mPlaces = places;
    return true;
}

ExactDecimal& ExactDecimal::operator+=(const ExactDecimal& other) {
    if (mOutOfRange || other.mOutOfRange) {
        mOutOfRange = true;
        return *this;
    }
    ExactDecimal b = other;
    const int places = std::max(mPlaces, b.mPlaces);
    if (!rescale(places) || !b.rescale(places)) {
        mOutOfRange = true;
        return *this;
    }
    mMantissa += b.mMantissa;  // both below 10^38: the sum fits in 128 bits
    mOutOfRange = !inRange(mMantissa);
    return *this;
}

ExactDecimal& ExactDecimal::operator-=(const ExactDecimal& other) {
    ExactDecimal negated = other;
    negated.mMantissa = -negated.mMantissa;
    return *this += negated;
}

bool operator==(const ExactDecimal& a, const ExactDecimal& b) {
    if (a.mOutOfRange || b.mOutOfRange) return a.mOutOfRange && b.mOutOfRange;
    ExactDecimal x = a, y = b;
    const int places = std::max(x.mPlaces, y.mPlaces);
    // The operand that fails would need 39 digits at the common scale, while the other already
    // stands at that scale with fewer, so the two cannot be equal.
    if (!x.rescale(places) || !y.rescale(places)) return false;
    return x.mMantissa == y.mMantissa;
}

int ExactDecimal::sign() const {
    if (mOutOfRange || mMantissa == 0) return 0;
    return mMantissa < 0 ? -1 : 1;
}

QString ExactDecimal::format(QChar sep, QChar thousands, int minPlaces) const {
    if (mOutOfRange) return QStringLiteral("fuera de rango");
    Int v = mMantissa < 0 ? -mMantissa : mMantissa;
    QString digits;
    do {
        digits.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    // Leaves at least one integer digit: mantissa 5 with 3 places becomes "0005", split into "0"
    // and "005".
    if (digits.size() <= mPlaces) digits = QString(mPlaces + 1 - digits.size(), QLatin1Char('0')) + digits;
    const QString integer = digits.left(digits.size() - mPlaces);
    QString fraction = digits.right(mPlaces);
    while (fraction.size() > minPlaces && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (fraction.size() < minPlaces) fraction += QString(minPlaces - fraction.size(), QLatin1Char('0'));

    QString out;
    if (mMantissa < 0) out += QLatin1Char('-');
    for (qsizetype k = 0; k < integer.size(); ++k) {
        // A separator goes where the digits still to come are a multiple of three: of 1234567,
        // before the 2 (6 left) and the 5 (3 left).
        if (k > 0 && !thousands.isNull() && (integer.size() - k) % 3 == 0) out += thousands;
        out += integer[k];
    }
    if (!fraction.isEmpty()) out += sep + fraction;
    return out;
}

} // namespace rt
