#include "NumberFormat.h"

#include "Exceptions.h"
#include "Regional.h"

#include <QList>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace rt {

namespace {

constexpr int kPrecision = 15;

// The value's decimal form at 15 significant digits: digits without trailing zeros and the
// power of ten of the first digit. Zero gives empty digits.
struct Decimal {
    // Holds characters '0' to '9' with no terminating null, so count alone says how many are
    // valid. For example, 1234.5 is held as "12345" with exponent 3, and 0.05 as "5" with exponent
    // -2.
    char digits[kPrecision + 2];
    int count = 0;     // significant digits held
    int exponent = 0;  // value = 0.d1d2... * 10^(exponent+1)
    bool negative = false;
};

// Takes the shortest round-trip text of the double and cuts it to 15 digits only when it is
// longer. So 0.1 + 0.2, whose shortest form is 3.0000000000000004e-01, becomes the single digit
// "3" with exponent -1. Negative zero comes back as plain zero, without a sign.
Decimal toDecimal(Extended value) {
    Decimal d;
    double v = static_cast<double>(value);
    d.negative = std::signbit(v) && v != 0;
    if (v == 0) return d;
    char buf[40];
    // The shortest text that reads back as the same double is, when it has at most 15
    // digits, also its 15-digit rounding; only longer ones need the rounded form.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    *res.ptr = 0;
    const char* e = buf;
    while (*e && *e != 'e') ++e;
    // The characters before the 'e' include the point when there is more than one digit, so the
    // point is taken off the count.
    const long mantissaDigits = (e - buf) - (e - buf > 1 ? 1 : 0);
    if (mantissaDigits > kPrecision) {
        // Digits 16 and 17 of the shortest form decide the rounding unless they lie near a
        // half, where the shortest form may sit on the other side of the exact value's tie.
        const char* m = buf + 2;  // after "d."
        // The two digits after the 15th, read as a number from 0 to 99; a missing 17th digit
        // counts as 0. For 3.0000000000000004 this is 4, which is below 35, so the digits are
        // simply cut.
        const int dropped = (m[kPrecision - 1] - '0') * 10 + (mantissaDigits > kPrecision + 1 ? m[kPrecision] - '0' : 0);
        if (dropped < 35 || dropped > 65) {
            d.digits[0] = buf[0];
            for (int k = 1; k < kPrecision; ++k) d.digits[k] = m[k - 1];
            // atoi accepts the sign and leading zeros of an exponent such as "+05", and it stops
            // at the null written after to_chars, which adds none itself.
            d.exponent = std::atoi(e + 1);
            d.count = kPrecision;
            if (dropped > 65) {
                int i = kPrecision - 1;
                while (i >= 0 && d.digits[i] == '9') { d.digits[i] = '0'; --i; }
                // Fifteen nines carry out of the top: 0.9999999999999999 drops 90, and becomes "1"
                // with its exponent raised from -1 to 0.
                if (i < 0) { d.digits[0] = '1'; d.count = 1; d.exponent += 1; }
                else d.digits[i] += 1;
            }
            while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
            return d;
        }
        // Near a half, the text is made again from the exact binary value, which to_chars rounds
        // correctly at 14 places after the first digit, that is 15 digits.
        res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kPrecision - 1);
        *res.ptr = 0;
    }
    // Form: d[.ddd]e[+-]xx
    d.digits[0] = buf[0];
    int n = 1;
    const char* p = buf + 1;
    if (*p == '.') {
        ++p;
        while (*p && *p != 'e') d.digits[n++] = *p++;
    } else {
        while (*p && *p != 'e') ++p;
    }
    d.exponent = std::atoi(p + 1);
    while (n > 1 && d.digits[n - 1] == '0') --n;
    d.count = n;
    return d;
}

// Rounds the decimal form, halves away from zero, keeping `decimals` places after the point.
void roundDecimal(Decimal& d, int decimals) {
    if (d.count == 0) return;
    // Counts from the first significant digit. For 1.005 at 2 decimals it is 0 + 1 + 2 = 3, so the
    // fourth digit, 5, decides and the result is 1.01, although the double nearest to 1.005 lies
    // slightly below it. Negative decimals round to the left of the point: 1250 at -2 keeps 2
    // digits and gives 1300.
    const int keep = d.exponent + 1 + decimals;   // digits to keep
    if (keep >= d.count) return;
    // The first digit lies at least two places beyond the last one kept, so the value cannot round
    // up: 0.004 at 1 decimal is zero. A keep of exactly 0 must go on, since 0.05 at 1 decimal
    // rounds up to 0.1 through the all-nines branch below, with no digit kept.
    if (keep < 0) { d.count = 0; return; }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') { d.digits[i] = '0'; --i; }
        if (i < 0) {
            // All nines: becomes 1 followed by zeros, one power higher.
            d.digits[0] = '1';
            d.count = 1;
            d.exponent += 1;
            return;
        }
        d.digits[i] += 1;
        // The nines that turned to zeros are dropped with this: 2.996 at 2 decimals goes from
        // "299" to "3".
        d.count = i + 1;
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    if (d.count == 0) d.exponent = 0;
}

// Copies the accepted characters into an ASCII text with a point, whatever the separator, and lets
// from_chars convert it. The grammar is checked here first, so grouping separators, "NAN" and
// "INF" are refused. Blanks are all characters up to code 32, at the ends only.
bool parseFloatText(const QString& text, QChar decimalSeparator, double& out) {
    // [blanks] [sign] digits [sep digits] [(e|E) [sign] digits] [blanks]
    std::string s;
    s.reserve(size_t(text.size()));
    qsizetype i = 0, n = text.size();
    while (i < n && text[i].unicode() <= 32) ++i;
    while (n > i && text[n - 1].unicode() <= 32) --n;
    if (i == n) return false;
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) s += char(text[i++].unicode());
    int mant = 0;
    while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') { s += char(text[i++].unicode()); ++mant; }
    if (i < n && text[i] == decimalSeparator) {
        s += '.';
        ++i;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') { s += char(text[i++].unicode()); ++mant; }
    }
    // Digits on one side of the separator are enough, so "5." and ".5" pass, but a separator or a
    // sign alone does not.
    if (mant == 0) return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        s += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) s += char(text[i++].unicode());
        int ed = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') { s += char(text[i++].unicode()); ++ed; }
        if (ed == 0) return false;
    }
    if (i != n) return false;
    const char* b = s.data();
    // from_chars takes a leading minus but refuses a plus.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, s.data() + s.size(), out);
    // A number beyond the range of a double sets an error code and so counts as not valid.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

namespace {

// The fewest decimals, 1 to 4, that write a finite non-whole `v` exactly as the general form
// does, or 0 when it needs more (or is too large for the shortcut). For |v| < 1e11 the
// spacing of k-decimal texts (10^-k) is wider than the doubles' around v, so at most one
// text m / 10^k reads back as v, and rounding v * 10^k finds its m; the division m / 10^k,
// correctly rounded as the reading of the text is, tells whether it reads back. The
// fewest decimals that do are the shortest text that reads back, with at most 15 digits:
// that is the general form's text.
int pocosDecimales(double v, int64_t& m) {
    static constexpr double kPot[] = {1, 10, 100, 1000, 10000};
    const double a = std::fabs(v);
    if (!(a < 1e11)) return 0;
    for (int k = 1; k <= 4; ++k) {
        // Below 1e15 adding a half is exact, so this is the nearest integer (a library
        // rounding call would cost more than the whole text).
        m = static_cast<int64_t>(a * kPot[k] + 0.5);
        if (double(m) / kPot[k] == a) return k;
    }
    return 0;
}

// The general form into `out` (room for 48 units); returns its length.
int floatText(Extended value, QChar sep, char16_t* out) {
    const double v = static_cast<double>(value);
    int n = 0;
    if (std::isnan(v) || std::isinf(v)) {
        for (const char* c = std::isnan(v) ? "NAN" : v < 0 ? "-INF" : "INF"; *c; ++c) out[n++] = char16_t(*c);
        return n;
    }
    auto put = [&](char c) { out[n++] = char16_t(c); };
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        // Whole numbers below 15 digits: the common case of amounts and codes.
        int64_t i = static_cast<int64_t>(v);
        if (i < 0) { put('-'); i = -i; }
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, i);
        for (char* p = buf; p < r.ptr; ++p) put(*p);
        return n;
    }
    int64_t m = 0;
    if (const int k = pocosDecimales(v, m); k > 0) {
        // Amounts in cents and the like: the digits of m / 10^k, without the decimal round trip.
        static constexpr int64_t kPot[] = {1, 10, 100, 1000, 10000};
        if (v < 0) put('-');
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, m / kPot[k]);
        for (char* p = buf; p < r.ptr; ++p) put(*p);
        out[n++] = sep.unicode();
        int64_t frac = m % kPot[k];
        for (int i = k - 1; i >= 0; --i) {
            out[n + i] = char16_t('0' + frac % 10);
            frac /= 10;
        }
        return n + k;
    }
    const Decimal d = toDecimal(value);
    if (d.negative) put('-');
    const int e = d.exponent;
    if (e + 1 > kPrecision || e < -5) {
        put(d.digits[0]);
        if (d.count > 1) {
            out[n++] = sep.unicode();
            for (int k = 1; k < d.count; ++k) put(d.digits[k]);
        }
        put('E');
        if (e < 0) put('-');
        char buf[8];
        auto r = std::to_chars(buf, buf + sizeof buf, e < 0 ? -e : e);
        for (char* p = buf; p < r.ptr; ++p) put(*p);
    } else if (e >= 0) {
        for (int k = 0; k <= e; ++k) put(k < d.count ? d.digits[k] : '0');
        if (d.count > e + 1) {
            out[n++] = sep.unicode();
            for (int k = e + 1; k < d.count; ++k) put(d.digits[k]);
        }
    } else {
        put('0');
        out[n++] = sep.unicode();
        for (int k = 0; k < -e - 1; ++k) put('0');
        for (int k = 0; k < d.count; ++k) put(d.digits[k]);
    }
    return n;
}

} // namespace

QString FloatToStrSep(Extended value, QChar sep) {
    const double v = static_cast<double>(value);
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Built in a local buffer: one allocation per text.
    char16_t out[48];
    const int n = floatText(value, sep, out);
    return QString(reinterpret_cast<const QChar*>(out), n);
}

// Writes the same text as FloatToStrSep into an existing string, whose storage can be reused from
// one number to the next. The resize must come before the copy, because it may move the buffer
// that data() points to.
void FloatToStrSepInto(Extended value, QChar sep, QString& text) {
    char16_t out[48];
    const int n = floatText(value, sep, out);
    text.resize(n);
    std::memcpy(static_cast<void*>(text.data()), out, size_t(n) * sizeof(char16_t));
}

QString FloatToStrGrouped(Extended value, QChar sep, QChar thousands) {
    QString text = FloatToStrSep(value, sep);
    if (thousands.isNull() || !std::isfinite(double(value)) || text.contains(QLatin1Char('E'))) return text;
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = text.indexOf(sep, first);
    if (end < 0) end = text.size();
    for (qsizetype at = end - 3; at > first; at -= 3) text.insert(at, thousands);
    return text;
}

QString FloatToStr(Extended value) { return FloatToStrSep(value, formatSettings().DecimalSeparator); }

namespace {

// One element of a mask section. Only a Literal carries text, and a Point never reaches intPart or
// fracPart, since it only marks where one ends and the other begins.
struct Token {
    enum Kind { Digit0, DigitHash, Point, Literal } kind;
    QString text;
};

struct Section {
    QList<Token> intPart, fracPart;
    QString prefix, suffix;   // literals before the first / after the last placeholder
    bool grouping = false;
    bool hasPoint = false;
    bool scientific = false;
    bool expSignAlways = false;
    int expDigits = 0;
    // minInt and minDec are the digits written even when they are zeros, and maxDec is where the
    // value is rounded. "#,##0.0#" gives minInt 1, minDec 1 and maxDec 2.
    int minInt = 0, maxDec = 0, minDec = 0;
};

// Works in two passes: the first turns the mask into tokens and records the flags, the second
// splits the tokens around the first and last placeholder or point and counts the digits. Literals
// between those two stay in place among the placeholders.
Section parseSection(const QString& mask) {
    Section s;
    QList<Token> all;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString lit;
            // A quote left open takes the rest of the mask as literal text.
            qsizetype j = i + 1;
            while (j < mask.size() && mask[j] != c) lit += mask[j++];
            all.append(Token{Token::Literal, lit});
            i = j;
        } else if (c == QLatin1Char('0')) {
            all.append(Token{Token::Digit0, QString()});
        } else if (c == QLatin1Char('#')) {
            all.append(Token{Token::DigitHash, QString()});
        } else if (c == QLatin1Char('.')) {
            if (!s.hasPoint) {
                s.hasPoint = true;
                all.append(Token{Token::Point, QString()});
            }
        } else if (c == QLatin1Char(',')) {
            // A comma only switches grouping on, wherever it stands; the groups are always of
            // three digits.
            s.grouping = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < mask.size() &&
                   (mask[i + 1] == QLatin1Char('+') || mask[i + 1] == QLatin1Char('-'))) {
            s.scientific = true;
            s.expSignAlways = mask[i + 1] == QLatin1Char('+');
            qsizetype j = i + 2;
            while (j < mask.size() && mask[j] == QLatin1Char('0')) { ++s.expDigits; ++j; }
            // What follows the exponent is suffix text.
            for (; j < mask.size(); ++j) s.suffix += mask[j];
            break;
        } else {
            all.append(Token{Token::Literal, QString(c)});
        }
    }
    // Prefix: literals before the first placeholder or point; suffix: after the last one.
    qsizetype first = -1, last = -1;
    for (qsizetype k = 0; k < all.size(); ++k)
        if (all[k].kind != Token::Literal) { if (first < 0) first = k; last = k; }
    if (first < 0) {
        for (auto& t : all) s.prefix += t.text;
        return s;
    }
    for (qsizetype k = 0; k < first; ++k) s.prefix += all[k].text;
    QString tail;
    for (qsizetype k = last + 1; k < all.size(); ++k) tail += all[k].text;
    s.suffix = tail + s.suffix;
    bool afterPoint = false;
    bool seenZero = false;
    for (qsizetype k = first; k <= last; ++k) {
        const Token& t = all[k];
        if (t.kind == Token::Point) { afterPoint = true; continue; }
        if (!afterPoint) {
            s.intPart.append(t);
            if (t.kind == Token::Digit0) seenZero = true;
            // From the first '0' on, each '#' is required too, so "#0##" has at least 3 integer
            // digits.
            if (seenZero && (t.kind == Token::Digit0 || t.kind == Token::DigitHash)) ++s.minInt;
        } else {
            s.fracPart.append(t);
            if (t.kind == Token::Digit0 || t.kind == Token::DigitHash) {
                ++s.maxDec;
                // The last '0' sets the minimum, and any '#' before it becomes required: "0.#0#"
                // shows 2 to 3 decimals.
                if (t.kind == Token::Digit0) s.minDec = s.maxDec;
            }
        }
    }
    return s;
}

// Splits at semicolons outside quotes. The quotes are kept for parseSection to interpret, and the
// result holds at least one part, so sections[0] exists even for a mask without a semicolon.
QStringList splitSections(const QString& mask) {
    QStringList parts;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

// Works on its own copy of the digits, so the caller's value stays unrounded. Rounding must come
// before the digits and the sign are written, because it can add an integer digit or turn the
// value into zero.
QString render(const Section& s, Decimal d, QChar decSep, QChar thouSep, bool withMinus) {
    QString intDigits, fracDigits;
    int exp10 = 0;
    if (s.scientific && d.count > 0) {
        const int intPlaces = qMax(1, int(s.intPart.size()));
        // Moves the point so that the integer placeholders are filled. With "0.00E+00", 12345 has
        // exponent 4, so exp10 becomes 4 and the digits are read as 1.2345, giving "1.23E+04".
        exp10 = d.exponent - (intPlaces - 1);
        d.exponent = intPlaces - 1;
    }
    roundDecimal(d, s.maxDec);
    // Rounding may carry into one integer digit too many. With "0.00E+00", 9999 is read as 9.999
    // and rounds to 10.00, so it is shifted back to 1.00 with exp10 raised from 3 to 4.
    if (s.scientific && d.count > 0 && d.exponent >= qMax(1, int(s.intPart.size()))) {
        d.exponent -= 1;
        exp10 += 1;
    }
    for (int k = 0; k <= d.exponent && d.count > 0; ++k) intDigits += QLatin1Char(k < d.count ? d.digits[k] : '0');
    for (int k = 0; k < s.maxDec; ++k) {
        // Negative for the zeros between the point and the first digit: 0.05 has exponent -2, so
        // its first decimal has index -1 and is '0', and the second has index 0 and is '5'.
        const int idx = d.exponent + 1 + k;
        fracDigits += QLatin1Char(d.count > 0 && idx >= 0 && idx < d.count ? d.digits[idx] : '0');
    }
    while (fracDigits.size() > s.minDec && fracDigits.endsWith(QLatin1Char('0'))) fracDigits.chop(1);
    while (intDigits.size() < s.minInt) intDigits.prepend(QLatin1Char('0'));

    QString out;
    const bool isZero = d.count == 0;
    // Tested after rounding, so -0.004 under "0.00" is written "0.00" with no minus. The minus
    // goes before the prefix literals.
    if (withMinus && !isZero) out += QLatin1Char('-');
    out += s.prefix;

    if (s.grouping) {
        QString g;
        const qsizetype n = intDigits.size();
        for (qsizetype k = 0; k < n; ++k) {
            // A separator goes in wherever a multiple of three digits remains: for 1234567 before
            // the digits at 1 and 4, giving 1,234,567.
            if (k > 0 && (n - k) % 3 == 0) g += thouSep;
            g += intDigits[k];
        }
        out += g;
    } else {
        // Walk the integer placeholders from the right, so literals between them stay put;
        // digits beyond the placeholders go in front.
        QString built;
        qsizetype di = intDigits.size();
        // With "000-0000", 5551234 gives "555-1234".
        for (qsizetype k = s.intPart.size() - 1; k >= 0; --k) {
            const Token& t = s.intPart[k];
            if (t.kind == Token::Literal) { built.prepend(t.text); continue; }
            if (di > 0) built.prepend(intDigits[--di]);
        }
        if (di > 0) built.prepend(intDigits.left(di));
        out += built;
    }

    // With no decimals left, the separator is omitted as well: 5 under "0.##" is "5".
    if (!fracDigits.isEmpty()) {
        out += decSep;
        int fi = 0;
        for (const Token& t : s.fracPart) {
            if (t.kind == Token::Literal) { out += t.text; continue; }
            if (fi < fracDigits.size()) out += fracDigits[fi];
            ++fi;
        }
    }
    if (s.scientific) {
        out += QLatin1Char('E');
        if (exp10 < 0) out += QLatin1Char('-');
        else if (s.expSignAlways) out += QLatin1Char('+');
        QString e = QString::number(exp10 < 0 ? -exp10 : exp10);
        while (e.size() < s.expDigits) e.prepend(QLatin1Char('0'));
        out += e;
    }
    out += s.suffix;
    return out;
}

} // namespace

// The mask holds up to three sections: positive, negative and zero. An empty or absent section
// falls back to the first, or to the negative one for a negative value that rounds to zero.
QString FormatFloatSep(const QString& mask, Extended value, QChar decSep, QChar thouSep) {
    if (mask.isEmpty()) return FloatToStrSep(value, decSep);
    const QStringList sections = splitSections(mask);
    Decimal d = toDecimal(value);
    const bool negative = d.negative;
    // From here the sign lives only in `minus`. A negative section supplies its own marks, so -5
    // under "0.00;(0.00)" is "(5.00)" with no minus added.
    d.negative = false;

    Section s = parseSection(sections[0]);
    bool minus = negative;
    if (negative && sections.size() >= 2 && !sections[1].isEmpty()) {
        s = parseSection(sections[1]);
        minus = false;
    }
    if (sections.size() >= 3 && !sections[2].isEmpty()) {
        // Zero is judged on a copy rounded to the chosen section's decimals, so 0.004 under
        // "0.00;;-" counts as zero and gives "-".
        Decimal r = d;
        roundDecimal(r, s.maxDec);
        if (r.count == 0) return render(parseSection(sections[2]), d, decSep, thouSep, false);
    }
    return render(s, d, decSep, thouSep, minus);
}

QString FormatFloat(const QString& mask, Extended value) {
    const FormatSettings& fs = formatSettings();
    return FormatFloatSep(mask, value, fs.DecimalSeparator, fs.ThousandSeparator);
}

// Leaves `out` untouched when the text is refused.
bool TryStrToFloatSep(const QString& text, QChar sep, Extended& out) {
    double v;
    if (!parseFloatText(text, sep, v)) return false;
    out = v;
    return true;
}

bool TryStrToFloat(const QString& text, Extended& out) {
    return TryStrToFloatSep(text, formatSettings().DecimalSeparator, out);
}

Extended StrToFloat(const QString& text) {
    Extended v;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// Accepts leading blanks, a sign, then decimal digits, or hexadecimal ones after "$" or "0x"; the
// sign comes before the prefix, so "-$10" is -16. Trailing blanks are refused, unlike in the float
// parser. `out` is set only on success.
bool TryStrToInt64(const QString& text, int64_t& out) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].unicode() <= 32) ++i;
    bool neg = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) neg = text[i++] == QLatin1Char('-');
    unsigned base = 10;
    if (i < n && text[i] == QLatin1Char('$')) { base = 16; ++i; }
    else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n) return false;
    // Magnitude limit: INT64_MAX, or one more for a negative value.
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t v = 0;
    for (; i < n; ++i) {
        const ushort c = text[i].unicode();
        unsigned dv;
        if (c >= '0' && c <= '9') dv = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') dv = c - 'a' + 10u;
        else if (base == 16 && c >= 'A' && c <= 'F') dv = c - 'A' + 10u;
        else return false;
        // Tests before multiplying, so v never overflows. For a positive decimal, v =
        // 922337203685477580 can still take a 7, which reaches INT64_MAX, but not an 8.
        if (v > (limit - dv) / base) return false;
        v = v * base + dv;
    }
    // The negation is done unsigned because a magnitude of 2^63 has no positive int64_t; 0 - v
    // then has the bit pattern of INT64_MIN.
    out = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool TryStrToInt(const QString& text, int32_t& out) {
    int64_t v;
    if (!TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const QString& text) {
    int32_t v;
    if (!TryStrToInt(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int64_t StrToInt64(const QString& text) {
    int64_t v;
    if (!TryStrToInt64(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

// The default also covers a valid number that does not fit 32 bits, such as "3000000000".
int32_t StrToIntDef(const QString& text, int32_t def) {
    int32_t v;
    return TryStrToInt(text, v) ? v : def;
}

QString IntToStr(int64_t value) { return QString::number(value); }

// Rounds the decimal digits and reads them back as a double: 1.005 at 2 decimals becomes
// "0.101e1", that is 1.01. Since toDecimal keeps 15 digits, a longer value is shortened whatever
// `decimals` says: 1234567890123456 comes back as 1234567890123460.
Extended RoundHalfAwayFromZero(Extended value, int decimals) {
    Decimal d = toDecimal(value);
    roundDecimal(d, decimals);
    if (d.count == 0) return 0;
    std::string s = d.negative ? "-0." : "0.";
    s.append(d.digits, size_t(d.count));
    s += 'e';
    s += std::to_string(d.exponent + 1);
    double r = 0;
    std::from_chars(s.data() + (d.negative ? 1 : 0), s.data() + s.size(), r);
    return d.negative ? -r : r;
}

Extended Int(Extended value) { return std::trunc(value); }
// Keeps the sign of the value, so -1.25 gives -0.25 and Int(v) + Frac(v) restores it.
Extended Frac(Extended value) { return value - std::trunc(value); }
// The truncated value must fit in int64_t, here and in RoundHalfToEven, because the conversion is
// undefined outside that range.
int64_t Trunc(Extended value) { return static_cast<int64_t>(std::trunc(value)); }
// nearbyint follows the current floating-point rounding mode; under the default one, 2.5 gives 2
// and 3.5 gives 4.
int64_t RoundHalfToEven(Extended value) { return static_cast<int64_t>(std::nearbyint(value)); }

} // namespace rt
