/*
 * Converts between the value a data set stores for one column and the type a caller asks for, in
 * both directions. The field keeps no value itself: a getter reads the stored row in place or has
 * the data set fill a Cell, tests for null, then converts according to the field's storage.
 * Setters work the other way round, building a Cell of that same storage, with integers
 * range-checked and text cut to size, and handing it to the data set through write. Because
 * conversion comes before write, a value that cannot be converted throws while the record is still
 * unchanged.
 */
#include "Field.h"

#include "CellConvert.h"
#include "DataErrors.h"
#include "DataSet.h"

#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"
#include "runtime/Regional.h"

#include <cmath>
#include <limits>

namespace data {

namespace {

// Returning false means the type has no limit here and leaves lo and hi unset, so a caller must
// test the result before reading them. With ftByte the limits are 0 and 255, so intCell refuses
// 300.
bool intRange(TFieldType t, int64_t& lo, int64_t& hi) {
    switch (t) {
    case ftSmallint: lo = -32768; hi = 32767; return true;
    case ftInteger: case ftAutoInc: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); return true;
    case ftWord: lo = 0; hi = 65535; return true;
    case ftLongWord: lo = 0; hi = 4294967295LL; return true;
    case ftShortint: lo = -128; hi = 127; return true;
    case ftByte: lo = 0; hi = 255; return true;
    default: return false;
    }
}

// Blank text counts as false, and a letter counts when it stands alone: " y " gives true, while
// "yes" is not recognised. On a false return out is left unset, and the callers throw instead of
// using it.
bool readBool(const QString& s, bool& out) {
    const QString t = s.trimmed();
    if (t.isEmpty()) { out = false; return true; }
    const QChar c = t[0].toUpper();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
        (t.size() == 1 && (c == QLatin1Char('T') || c == QLatin1Char('Y')))) { out = true; return true; }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0") ||
        (t.size() == 1 && (c == QLatin1Char('F') || c == QLatin1Char('N')))) { out = false; return true; }
    return false;
}

} // namespace

// Size is dropped for types that are not text, so textCell and Size() can rely on 0 meaning no
// limit.
TField::TField(TDataSet* dataSet, QString fieldName, TFieldType type, int size, TFieldKind kind)
    : mDataSet(dataSet), mFieldName(std::move(fieldName)), mDataType(type), mStorage(storageOf(type)), mKind(kind),
      mSize(isTextType(type) ? size : 0) {}

// Types outside the two text pairs stay as they are. The storage chosen in the constructor is not
// recomputed, so the two types of a pair have to share one storage.
TField& TField::FixedChar(bool fixed) {
    if (fixed && mDataType == ftString) mDataType = ftFixedChar;
    else if (fixed && mDataType == ftWideString) mDataType = ftFixedWideChar;
    else if (!fixed && mDataType == ftFixedChar) mDataType = ftString;
    else if (!fixed && mDataType == ftFixedWideChar) mDataType = ftWideString;
    return *this;
}

// Does not return, which is why the conversion switches can end in it without a value. Both
// arguments go into one arg call, so a field name that contains "%2" is not itself substituted.
void TField::accessError(const char* typeName) const {
    databaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(mFieldName, QLatin1String(typeName)));
}

// Without a data set the cell stays default-built, which the getters treat as null.
Cell TField::current() const {
    Cell c;
    if (mDataSet) mDataSet->readCell(*this, c);
    return c;
}

// A null result means the caller must fall back to current(), and row may then be unset or
// negative. The data set keeps ownership of the store, so the pointer is for immediate use.
const RowStore* TField::direct(qsizetype& row) const {
    if (!mDataSet) return nullptr;
    row = mDataSet->directRow(*this);
    return row < 0 ? nullptr : mDataSet->mStore.get();
}

bool TField::IsNull() const {
    qsizetype row;
    if (const RowStore* s = direct(row)) return s->isNull(row, mCol);
    return cellIsNull(current());
}

// The cell must hold the alternative that matches this field's storage, since std::get throws on
// any other. Null is tested first because a null cell has no such alternative.
QString TField::textOf(const Cell& c) const {
    if (cellIsNull(c)) return QString();
    switch (mStorage) {
    case Storage::Int: return rt::IntToStr(std::get<int64_t>(c));
    case Storage::Float: return rt::FloatToStr(std::get<double>(c));
    case Storage::DateTime: {
        const double d = std::get<double>(c);
        // All three date types store one double, so the declared type decides which part is shown:
        // the date, the time, or both.
        if (mDataType == ftDate) return rt::DateToStr(d);
        if (mDataType == ftTime) return rt::FormatDateTime(rt::formatSettings().LongTimeFormat, d);
        return rt::DateTimeToStr(d);
    }
    case Storage::Bool: return std::get<bool>(c) ? QStringLiteral("True") : QStringLiteral("False");
    case Storage::Text: return std::get<QString>(c);
    case Storage::Bytes: return QString::fromLatin1(std::get<QByteArray>(c));
    }
    return QString();
}

QString TField::AsString() const {
    qsizetype row;
    if (const RowStore* s = direct(row)) {
        // The common read of a walk: straight from the stored row, no intermediate value.
        if (s->isNull(row, mCol)) return QString();
        switch (mStorage) {
        case Storage::Text: return s->textAt(row, mCol);
        case Storage::Int: return rt::IntToStr(s->intAt(row, mCol));
        case Storage::Float: return rt::FloatToStr(s->floatAt(row, mCol));
        // Dates, booleans and bytes leave the fast path here and are formatted by textOf, which
        // keeps their rules in one place.
        default: break;
        }
    }
    return textOf(current());
}

// Values of other storages, and rows that cannot be read in place, go through AsString, whose
// result replaces the caller's text.
void TField::ReadString(QString& out) const {
    qsizetype row;
    if (const RowStore* s = direct(row); s && mStorage == Storage::Text) {
        if (s->isNull(row, mCol)) out.clear();   // null, as AsString gives
        else s->textInto(row, mCol, out);
        return;
    }
    out = AsString();
}

int64_t TField::AsLargeInt() const {
    qsizetype row;
    if (const RowStore* s = direct(row); s && mStorage == Storage::Int)
        return s->isNull(row, mCol) ? 0 : s->intAt(row, mCol);
    const Cell c = current();
    if (cellIsNull(c)) return 0;
    switch (mStorage) {
    case Storage::Int: return std::get<int64_t>(c);
    case Storage::Float: {
        const double d = std::get<double>(c);
        // The bound lies just under the int64_t maximum of about 9.223e18, so the rounded value
        // fits. Infinity and NaN are refused before rounding, as they have no integer value.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) accessError("Integer");
        return rt::RoundHalfToEven(d);
    }
    case Storage::Text: return rt::StrToInt64(std::get<QString>(c));
    default: accessError("Integer");
    }
}

int32_t TField::AsInteger() const { return int32_t(AsLargeInt()); }

// Lets AsFloat report a number the driver could not read instead of passing the marker on as a
// value. The null test has to come first, so that a null field gives 0 and not an exception.
double TField::checkedFloat(double v) const {
    if (isUnreadableNumber(v))
        throw rt::EConvertError(QStringLiteral("Field '%1' holds a text that is not a number").arg(mFieldName));
    return v;
}

double TField::AsFloat() const {
    qsizetype row;
    if (const RowStore* s = direct(row); s && (mStorage == Storage::Float || mStorage == Storage::DateTime)) {
        if (s->isNull(row, mCol)) return 0;
        return checkedFloat(s->floatAt(row, mCol));
    }
    const Cell c = current();
    if (cellIsNull(c)) return 0;
    switch (mStorage) {
    case Storage::Int: return double(std::get<int64_t>(c));
    case Storage::Float: case Storage::DateTime: return checkedFloat(std::get<double>(c));
    case Storage::Text: return double(rt::StrToFloat(std::get<QString>(c)));
    default: accessError("Float");
    }
}

rt::TDateTime TField::AsDateTime() const {
    const Cell c = current();
    if (cellIsNull(c)) return 0;
    switch (mStorage) {
    case Storage::DateTime: case Storage::Float: return std::get<double>(c);
    case Storage::Int: return double(std::get<int64_t>(c));
    case Storage::Text: {
        const QString& s = std::get<QString>(c);
        rt::TDateTime dt;
        // The ISO form is tried before the runtime's reader, so a text in that form does not
        // depend on what the reader expects.
        if (parseIsoDateTime(s, dt)) return dt;
        return rt::StrToDateTime(s);
    }
    default: accessError("DateTime");
    }
}

bool TField::AsBoolean() const {
    const Cell c = current();
    if (cellIsNull(c)) return false;
    switch (mStorage) {
    case Storage::Bool: return std::get<bool>(c);
    case Storage::Int: return std::get<int64_t>(c) != 0;
    case Storage::Text: {
        bool b;
        // Blank text does not reach this error, because readBool accepts it as false.
        if (!readBool(std::get<QString>(c), b))
            throw rt::EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(std::get<QString>(c)));
        return b;
    }
    default: accessError("Boolean");
    }
}

QByteArray TField::AsBytes() const {
    const Cell c = current();
    if (cellIsNull(c)) return QByteArray();
    if (mStorage == Storage::Bytes) return std::get<QByteArray>(c);
    // Latin-1 maps each byte to one character, matching the decoding in textOf and in the bytes
    // setter.
    return textOf(c).toLatin1();
}

// Picks the narrowest variant type used for the declared type and widens when the value does not
// fit: 40000 in an ftSmallint field falls through to the 64-bit variant instead of being
// truncated.
rt::Variant TField::variantOf(const Cell& c) const {
    if (cellIsNull(c)) return rt::Variant::Null();
    switch (mStorage) {
    case Storage::Int: {
        const int64_t v = std::get<int64_t>(c);
        switch (mDataType) {
        case ftSmallint: case ftShortint: case ftByte:
            if (v >= -32768 && v <= 32767) return rt::Variant(int16_t(v));
            break;
        case ftInteger: case ftAutoInc: case ftWord:
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                return rt::Variant(int32_t(v));
            break;
        default: break;
        }
        return rt::Variant(v);
    }
    case Storage::Float:
        // The currency variant is built from an integer count of ten-thousandths, so 12.34 becomes
        // 123400. Rounding matters because 12.34 has no exact double and truncation could lose a
        // unit.
        if (mDataType == ftCurrency) return rt::Variant::FromCurrency(std::llround(std::get<double>(c) * 10000.0));
        return rt::Variant(std::get<double>(c));
    case Storage::DateTime: return rt::Variant::FromDateTime(std::get<double>(c));
    case Storage::Bool: return rt::Variant(std::get<bool>(c));
    case Storage::Text: return rt::Variant(std::get<QString>(c));
    case Storage::Bytes: return rt::Variant(QString::fromLatin1(std::get<QByteArray>(c)));
    }
    return rt::Variant::Null();
}

rt::Variant TField::AsVariant() const { return variantOf(current()); }

// ---- writing ----

void TField::write(Cell c) {
    // A field without a data set ignores writes, the counterpart of reading null in current().
    if (!mDataSet) return;
    mDataSet->writeCell(*this, std::move(c));
}

// lo and hi are read after intRange has returned true, thanks to the short circuit. Types without
// a listed range pass unchanged.
Cell TField::intCell(int64_t v) const {
    int64_t lo, hi;
    if (intRange(mDataType, lo, hi) && (v < lo || v > hi))
        databaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                          .arg(QString::number(v), mFieldName, QString::number(lo), QString::number(hi)));
    return v;
}

Cell TField::textCell(const QString& v) const {
    // A Size of 0 means unbounded and must not cut. With Size 3, "abcdef" is stored as "abc".
    if (isSizedTextType(mDataType) && mSize > 0 && v.size() > mSize) return v.left(mSize);
    return v;
}

// Text and bytes are handled first because there an empty string is a value of its own. For the
// other storages an empty string clears the field, so "" written to a boolean gives null, while "
// " reaches readBool and stores false.
void TField::AsString(const QString& v) {
    switch (mStorage) {
    case Storage::Text: write(textCell(v)); return;
    case Storage::Bytes: write(v.toLatin1()); return;
    default: break;
    }
    if (v.isEmpty()) { Clear(); return; }
    switch (mStorage) {
    case Storage::Int: write(intCell(rt::StrToInt64(v))); return;
    case Storage::Float: write(double(rt::StrToFloat(v))); return;
    case Storage::DateTime: {
        rt::TDateTime dt;
        if (mDataType == ftDate) dt = rt::StrToDate(v);
        else if (!parseIsoDateTime(v, dt)) dt = rt::StrToDateTime(v);
        write(dt);
        return;
    }
    case Storage::Bool: {
        bool b;
        if (!readBool(v, b)) throw rt::EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(v));
        write(b);
        return;
    }
    default: return;
    }
}

// Integers pass through intCell, so the limits of the column's type apply even though the argument
// is 64 bits wide.
void TField::AsLargeInt(int64_t v) {
    switch (mStorage) {
    case Storage::Int: write(intCell(v)); return;
    case Storage::Float: write(double(v)); return;
    case Storage::Bool: write(v != 0); return;
    case Storage::Text: write(textCell(rt::IntToStr(v))); return;
    default: accessError("Integer");
    }
}

void TField::AsInteger(int32_t v) { AsLargeInt(v); }

void TField::AsFloat(double v) {
    switch (mStorage) {
    case Storage::Int:
        // Checked before rounding, for the same reason as in AsLargeInt; intCell then applies the
        // narrower limits of the column's type.
        if (!std::isfinite(v) || std::fabs(v) > 9.2e18) accessError("Float");
        write(intCell(rt::RoundHalfToEven(v)));
        return;
    case Storage::Float: case Storage::DateTime: write(v); return;
    case Storage::Text: write(textCell(rt::FloatToStr(v))); return;
    default: accessError("Float");
    }
}

void TField::AsDateTime(rt::TDateTime v) {
    switch (mStorage) {
    case Storage::DateTime: case Storage::Float: write(v); return;
    case Storage::Text: write(textCell(rt::DateTimeToStr(v))); return;
    default: accessError("DateTime");
    }
}

void TField::AsBoolean(bool v) {
    switch (mStorage) {
    case Storage::Bool: write(v); return;
    // Skips intCell because 0 and 1 lie inside each range that intRange lists.
    case Storage::Int: write(int64_t(v ? 1 : 0)); return;
    case Storage::Text: write(textCell(v ? QStringLiteral("True") : QStringLiteral("False"))); return;
    default: accessError("Boolean");
    }
}

// For other storages the bytes are taken as Latin-1 text, so the parsing, cutting and clearing
// rules of AsString apply.
void TField::AsBytes(const QByteArray& v) {
    if (mStorage == Storage::Bytes) write(v);
    else AsString(QString::fromLatin1(v));
}

// Converts without writing, so it can be used to obtain a cell while the record stays as it is. A
// null or empty variant gives a null cell.
Cell TField::cellFromVariant(const rt::Variant& v) const {
    if (v.IsNull() || v.IsEmpty()) return {};
    switch (mStorage) {
    case Storage::Int:
        // Text is parsed here by the same reader AsString uses, and both branches end in intCell,
        // so neither can bypass the range check.
        if (v.IsText()) return intCell(rt::StrToInt64(v.AsString()));
        return intCell(v.AsInt64());
    case Storage::Float: return v.AsDouble();
    case Storage::DateTime: return v.AsDateTime();
    case Storage::Bool: return v.AsBoolean();
    case Storage::Text: return textCell(v.AsString());
    case Storage::Bytes: return v.AsString().toLatin1();
    }
    return {};
}

void TField::AsVariant(const rt::Variant& v) { write(cellFromVariant(v)); }

void TField::Clear() { write(Cell{}); }

} // namespace data
