#pragma once

#include <QString>
#include <cstdint>

namespace rt {

/// The platform's 80-bit extended number.
using Extended = long double;

/// General form: at most 15 significant digits, no trailing zeros, no grouping, the
/// regional decimal separator; exponent form ("1.5E-6", "1.23456789012346E17") only for
/// magnitudes below 0.00001 or with 16 or more integer digits. -0 is "0".
QString FloatToStr(Extended value);
/// Same, with an explicit decimal separator (hot path of the export: no settings lookup).
QString FloatToStrSep(Extended value, QChar decimalSeparator);
/// Same text, written into `text` in the room it already has (the export's hot path: an
/// amount per movement without an allocation).
void FloatToStrSepInto(Extended value, QChar decimalSeparator, QString& text);
/// The general form's text (the digits and exponent rule of FloatToStrSep) with the whole
/// part grouped in threes by `thousandSeparator` when it is written without exponent
/// ("1,234,567.891", "1.23456789012346E15"); no grouping when the separator is null. What
/// a screen shows of an amount the files write in the general form.
QString FloatToStrGrouped(Extended value, QChar decimalSeparator, QChar thousandSeparator);

/// Picture mask: "0" required digit, "#" optional digit, "." decimal separator place,
/// "," grouping (anywhere in the integer part), "E+"/"E-" exponent, quoted literals, up to
/// three sections "pos;neg;zero"; other characters copied. Halves round away from zero on
/// the value's 15-significant-digit decimal form (so 2.345 with "0.00" is "2.35").
/// Output uses the regional separators.
QString FormatFloat(const QString& mask, Extended value);
QString FormatFloatSep(const QString& mask, Extended value, QChar decimalSeparator, QChar thousandSeparator);

/// Reads a number under the regional decimal separator (leading/trailing blanks allowed,
/// optional sign, optional exponent; no grouping). Raises EConvertError
/// "'<text>' is not a valid floating point value".
Extended StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, Extended& out);
bool TryStrToFloatSep(const QString& text, QChar decimalSeparator, Extended& out);

/// Strict integer text: leading blanks, optional sign, decimal digits or "$"/"0x" hex;
/// anything else (trailing blanks included), or a value outside 32 bits, raises EConvertError
/// "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int32_t& out);
int64_t StrToInt64(const QString& text);
bool TryStrToInt64(const QString& text, int64_t& out);
int32_t StrToIntDef(const QString& text, int32_t def);

QString IntToStr(int64_t value);

/// Halves away from zero to `decimals` places, on the 15-digit decimal form of the value.
Extended RoundHalfAwayFromZero(Extended value, int decimals);
/// Truncation toward zero and the signed fractional part (Frac(-2.7) = -0.7).
Extended Int(Extended value);
Extended Frac(Extended value);
int64_t Trunc(Extended value);
/// Banker's rounding to an integer (exact halves to the even neighbour): the platform's Round.
int64_t RoundHalfToEven(Extended value);

} // namespace rt
