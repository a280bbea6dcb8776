/*
 * Implements a value whose type tag says which field holds it: whole numbers, booleans and scaled
 * currency share the integer, doubles and dates share the double, and arrays sit behind a shared
 * pointer. Each conversion switches on the tag and ends in castError(), which always throws, when
 * the type or the text does not fit. Empty converts to zero, False or an empty string, whereas
 * Null and arrays raise in every As method. AsInteger() and AsCurrency() build on the wider
 * conversions and replace their error with one naming the type asked for.
 */
#include "Variant.h"

#include "Exceptions.h"

#include <cmath>

namespace rt {

Variant Variant::Null() {
    Variant v;
    v.mType = VarType::Null;
    return v;
}

Variant Variant::FromDateTime(TDateTime dt) {
    Variant v;
    v.mType = VarType::Date;
    v.mDouble = dt;
    return v;
}

// `scaled` is the amount times 10000: 12.5 is passed as 125000.
Variant Variant::FromCurrency(int64_t scaled) {
    Variant v;
    v.mType = VarType::Currency;
    v.mInt = scaled;
    return v;
}

Variant Variant::Array(std::vector<Variant> items) {
    Variant v;
    v.mType = VarType::Array;
    v.mArray = std::make_shared<std::vector<Variant>>(std::move(items));
    return v;
}

// Dates and booleans do not count as numeric, although AsDouble() converts both.
bool Variant::IsNumeric() const {
    switch (mType) {
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Double: case VarType::Currency:
        return true;
    default:
        return false;
    }
}

QString Variant::TypeName(VarType t) {
    switch (t) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::SmallInt: return QStringLiteral("SmallInt");
    case VarType::Integer: return QStringLiteral("Integer");
    case VarType::Int64: return QStringLiteral("Int64");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::String: return QStringLiteral("String");
    case VarType::Array: return QStringLiteral("Array");
    }
    return QString();
}

void Variant::castError(VarType target) const {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(TypeName(mType), TypeName(target)));
}

double Variant::AsDouble() const {
    switch (mType) {
    case VarType::Empty: return 0;
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: return double(mInt);
    // True is -1 as a number, here and in AsInt64(), so as currency it becomes -10000.
    case VarType::Boolean: return mInt ? -1.0 : 0.0;
    case VarType::Double: case VarType::Date: return mDouble;
    case VarType::Currency: return double(mInt) / 10000.0;
    case VarType::String: {
        Extended v;
        // Text is read under the regional decimal separator, so the same string may convert under
        // one setting and raise under another.
        if (TryStrToFloat(mString, v)) return double(v);
        break;
    }
    default: break;
    }
    castError(VarType::Double);
}

Extended Variant::AsExtended() const {
    // Text is parsed straight to the extended type to keep digits a double would drop; other types
    // go through AsDouble().
    if (mType == VarType::String) {
        Extended v;
        if (TryStrToFloat(mString, v)) return v;
        castError(VarType::Double);
    }
    return AsDouble();
}

int64_t Variant::AsInt64() const {
    switch (mType) {
    case VarType::Empty: return 0;
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: return mInt;
    case VarType::Boolean: return mInt ? -1 : 0;
    case VarType::String: {
        int64_t i;
        // Integer text is tried first so that long values keep every digit. What it refuses, such
        // as a fraction or trailing blanks, is then read as a number and rounded.
        if (TryStrToInt64(mString, i)) return i;
        Extended v;
        // The limit lies just under 2^63 (about 9.22e18), so the rounded value fits in 64 bits; a
        // NaN fails the comparison and is refused too.
        if (TryStrToFloat(mString, v) && std::fabs(double(v)) < 9.2e18) return RoundHalfToEven(v);
        break;
    }
    case VarType::Double: case VarType::Date: case VarType::Currency: {
        const double d = AsDouble();
        // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        if (std::isfinite(d) && std::fabs(d) < 9.2e18) return RoundHalfToEven(d);
        break;
    }
    default: break;
    }
    castError(VarType::Int64);
}

int32_t Variant::AsInteger() const {
    if (mType == VarType::Null || mType == VarType::Array) castError(VarType::Integer);
    int64_t v;
    try {
        v = AsInt64();
    } catch (const EVariantError&) {
        // The inner error names Int64; raising anew makes the message name Integer.
        castError(VarType::Integer);
    }
    // Values outside 32 bits raise instead of wrapping: 2147483648 is refused.
    if (v < INT32_MIN || v > INT32_MAX) castError(VarType::Integer);
    return int32_t(v);
}

bool Variant::AsBoolean() const {
    switch (mType) {
    case VarType::Empty: return false;
    case VarType::Boolean: case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Currency:
        return mInt != 0;
    case VarType::Double: case VarType::Date: return mDouble != 0;
    case VarType::String: {
        if (mString.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (mString.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        Extended v;
        // Text other than the two words must read as a number: "0" is false, "-1" is true.
        if (TryStrToFloat(mString, v)) return v != 0;
        break;
    }
    default: break;
    }
    castError(VarType::Boolean);
}

TDateTime Variant::AsDateTime() const {
    switch (mType) {
    case VarType::String: {
        TDateTime dt;
        if (TryStrToDateTime(mString, dt)) return dt;
        break;
    }
    case VarType::Null: case VarType::Array: break;
    // Numbers are taken as the date's own double, unchanged; Empty becomes 0.
    default: return AsDouble();
    }
    castError(VarType::Date);
}

int64_t Variant::AsCurrency() const {
    // Returned as stored, so a currency value never passes through a double here.
    if (mType == VarType::Currency) return mInt;
    if (mType == VarType::Null || mType == VarType::Array) castError(VarType::Currency);
    double d;
    try {
        d = AsDouble();
    } catch (const EVariantError&) {
        castError(VarType::Currency);
    }
    // Halves go away from zero, unlike in AsInt64(): 0.03125 scales to 312.5 and gives 313.
    return std::llround(d * 10000.0);
}

QString Variant::AsString() const {
    switch (mType) {
    case VarType::Empty: return QString();
    case VarType::String: return mString;
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: return IntToStr(mInt);
    case VarType::Double: return FloatToStr(mDouble);
    // Divided in the extended type to undo the scale: 125000 gives 12.5.
    case VarType::Currency: return FloatToStr(Extended(mInt) / 10000);
    case VarType::Date: return DateTimeToStr(mDouble);
    case VarType::Boolean: return mInt ? QStringLiteral("True") : QStringLiteral("False");
    default: break;
    }
    castError(VarType::String);
}

// Anything but an array counts 0, so a loop up to Count() passes over it.
int Variant::Count() const { return mArray ? int(mArray->size()) : 0; }

const Variant& Variant::operator[](int i) const {
    // Indexes start at 0. A value that is no array has no items and raises the same error as a bad
    // index.
    if (!mArray || i < 0 || i >= int(mArray->size()))
        throw EVariantError(QStringLiteral("Variant or safe array index out of bounds"));
    return (*mArray)[size_t(i)];
}

Variant& Variant::operator[](int i) {
    if (!mArray || i < 0 || i >= int(mArray->size()))
        throw EVariantError(QStringLiteral("Variant or safe array index out of bounds"));
    // Copy on write: arrays are values.
    if (mArray.use_count() > 1) mArray = std::make_shared<std::vector<Variant>>(*mArray);
    // The reference points into this variant's own items. Take it afresh after copying the
    // variant, since a write through an older one skips the split above and reaches the copy too.
    return (*mArray)[size_t(i)];
}

int Variant::Compare(const Variant& a, const Variant& b) {
    const bool an = a.IsNull(), bn = b.IsNull();
    // Null equals Null and sorts before everything else. This comes before the array check, so
    // Null against an array gives an order, not an error.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a.IsArray() || b.IsArray())
        throw EVariantError(QStringLiteral("Invalid variant operation"));
    if (a.IsText() && b.IsText()) {
        const int c = a.mString.compare(b.mString, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Empty stands for an empty string against text; without this case, text such as "abc" would
    // go to AsDouble() and raise.
    if ((a.IsText() && b.IsEmpty()) || (a.IsEmpty() && b.IsText())) {
        const int c = a.AsString().compare(b.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Remaining pairs compare as numbers: the text "10" is above the integer 9, True (-1) sorts
    // below False, and text that is no number raises.
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Null gives an empty string here, where AsString() would raise; an array still raises.
QString VarToStr(const Variant& v) { return v.IsNull() ? QString() : v.AsString(); }
bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }

Variant VarArrayOf(std::initializer_list<Variant> items) { return Variant::Array(std::vector<Variant>(items)); }

} // namespace rt
