/*
 * Stores the values of statement parameters and the ordered list that carries them. A blob lives
 * in two members: its bytes sit in mBlob while mValue holds true as a non-null marker, and reading
 * it back depends on that marker together with the type ftBlob. The list owns its parameters
 * through pointers, so a parameter keeps its address while others are appended. Name lookups all
 * go through IndexOf.
 */
#include "Param.h"

#include "DataErrors.h"

#include "runtime/Exceptions.h"

namespace data {

// A blob is given as text with one Latin-1 character per byte, so byte 0xE9 becomes U+00E9 and
// AsBlob can turn such text back into the same bytes.
rt::Variant TParam::Value() const {
    if (mDataType == ftBlob && mValue.Type() == rt::VarType::Boolean && !mValue.IsNull())
        return rt::Variant(QString::fromLatin1(mBlob));
    return mValue;
}

void TParam::Value(const rt::Variant& v) {
    mBlob.clear();
    mValue = v;
    // A null value leaves an untyped parameter untyped, so the first real value can still decide
    // the type.
    if (mDataType != ftUnknown || v.IsNull() || v.IsEmpty()) return;
    switch (v.Type()) {
    case rt::VarType::SmallInt: mDataType = ftSmallint; break;
    case rt::VarType::Integer: mDataType = ftInteger; break;
    case rt::VarType::Int64: mDataType = ftLargeint; break;
    case rt::VarType::Double: mDataType = ftFloat; break;
    case rt::VarType::Currency: mDataType = ftCurrency; break;
    case rt::VarType::Date: mDataType = ftDateTime; break;
    case rt::VarType::Boolean: mDataType = ftBoolean; break;
    case rt::VarType::String: mDataType = ftString; break;
    default: break;
    }
}

void TParam::AsSmallInt(int v) {
    // Checked before the cast, which would turn 70000 into 4464.
    if (v < -32768 || v > 32767)
        databaseError(QStringLiteral("%1 is not a valid value for parameter '%2'. The allowed range is -32768 to 32767")
                          .arg(v)
                          .arg(mName));
    set(rt::Variant(int16_t(v)), ftSmallint);
}

void TParam::AsBlob(const QByteArray& v) {
    mValue = rt::Variant(true);
    mBlob = v;
    mDataType = ftBlob;
}

QByteArray TParam::AsBlob() const {
    if (IsNull()) return QByteArray();
    if (mDataType == ftBlob && mValue.Type() == rt::VarType::Boolean) return mBlob;
    return mValue.AsString().toLatin1();
}

// Reads through Value() so that a blob yields its bytes and not the text of the marker.
QString TParam::AsString() const { return IsNull() ? QString() : Value().AsString(); }
int32_t TParam::AsInteger() const { return IsNull() ? 0 : mValue.AsInteger(); }
int16_t TParam::AsSmallInt() const { return IsNull() ? 0 : int16_t(mValue.AsInteger()); }
int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : mValue.AsInt64(); }
double TParam::AsFloat() const { return IsNull() ? 0 : mValue.AsDouble(); }
rt::TDateTime TParam::AsDateTime() const { return IsNull() ? 0 : mValue.AsDateTime(); }
bool TParam::AsBoolean() const { return IsNull() ? false : mValue.AsBoolean(); }

void TParam::AssignValue(const TParam& other) {
    mValue = other.mValue;
    mBlob = other.mBlob;
    mDataType = other.mDataType;
}

TParams::TParams(const TParams& other) { *this = other; }

TParams& TParams::operator=(const TParams& other) {
    // Without this test, self-assignment would clear the list it is about to copy.
    if (this == &other) return *this;
    mItems.clear();
    for (const auto& p : other.mItems) mItems.push_back(std::make_unique<TParam>(*p));
    return *this;
}

TParam& TParams::Items(int index) const {
    if (index < 0 || index >= int(mItems.size()))
        throw rt::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *mItems[size_t(index)];
}

int TParams::IndexOf(const QString& name) const {
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->Name().compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// The list keeps ownership; the pointer dies with Clear or a copy assignment.
TParam* TParams::FindParam(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : mItems[size_t(i)].get();
}

TParam* TParams::ParamByName(const QString& name) const {
    TParam* p = FindParam(name);
    if (!p) databaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return p;
}

// Duplicate names are accepted, but lookup by name finds the first one.
TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    mItems.push_back(std::make_unique<TParam>(name, type, paramType));
    return *mItems.back();
}

void TParams::AssignValues(const TParams& source) {
    for (const auto& p : source.mItems)
        if (TParam* mine = FindParam(p->Name())) mine->AssignValue(*p);
}

} // namespace data
