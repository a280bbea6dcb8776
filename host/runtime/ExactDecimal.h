#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace rt {

/// An exact decimal number: an integer mantissa and a count of decimal places
/// (value = mantissa / 10^places). Sums of amounts read from their written texts are exact
/// in the digits those texts carry; nothing is rounded, so a total never drifts the way a
/// float accumulator does over a million movements.
///
/// Holds up to 38 significant digits. A value or sum beyond that is out of range: it keeps
/// that mark through later sums and formats as such; it never wraps or rounds.
class ExactDecimal {
public:
    ExactDecimal() = default;

    /// Reads a number text: blanks around it, an optional sign, digits, optionally the
    /// decimal separator `sep` and more digits, optionally an exponent ("E-6", "E+17");
    /// no grouping. Empty or blank text reads as 0. False, and `out` untouched, when the
    /// text is no number.
    static bool parse(QStringView text, QChar sep, ExactDecimal& out);
    /// A value marked out of range (for an amount that could not be read).
    static ExactDecimal outOfRangeValue() {
        ExactDecimal d;
        d.mOutOfRange = true;
        return d;
    }

    ExactDecimal& operator+=(const ExactDecimal& other);
    ExactDecimal& operator-=(const ExactDecimal& other);
    friend ExactDecimal operator+(ExactDecimal a, const ExactDecimal& b) { return a += b; }
    friend ExactDecimal operator-(ExactDecimal a, const ExactDecimal& b) { return a -= b; }
    /// Equal values compare equal whatever their places (1,5 == 1,50).
    friend bool operator==(const ExactDecimal& a, const ExactDecimal& b);

    bool isZero() const { return !mOutOfRange && mMantissa == 0; }
    bool outOfRange() const { return mOutOfRange; }
    /// -1, 0 or 1 (0 also when out of range).
    int sign() const;

    /// The value with decimal separator `sep`, the integer digits grouped by threes with
    /// `thousands` (a null QChar: no grouping), at least `minPlaces` decimal places and
    /// every further place the value holds (trailing zeros beyond `minPlaces` dropped):
    /// 1234567.891 with "," and "." gives "1.234.567,891"; 0 gives "0,00". An
    /// out-of-range value gives "fuera de rango".
    QString format(QChar sep, QChar thousands, int minPlaces = 2) const;

private:
    __extension__ typedef __int128 Int;
    bool rescale(int places);  // false when the mantissa would overflow

    Int mMantissa = 0;
    int mPlaces = 0;
    bool mOutOfRange = false;
};

} // namespace rt
