#pragma once

#include "FieldTypes.h"

#include "runtime/DateTime.h"
#include "runtime/Variant.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace data {

/// A statement or provider parameter: a name, a declared data type, a direction and a
/// value. Getters and setters share a name (`AsString()` reads, `AsString(v)` writes);
/// each typed setter also sets DataType to its type, as the platform does. Getters of a
/// null parameter give "", 0, 0.0, date 0 or false (conversion errors of a non-null value
/// are the runtime's rt::EVariantError / rt::EConvertError).
/// A parameter never assigned, or cleared, is null and is bound as SQL NULL.
class TParam {
public:
    explicit TParam(QString name = {}, TFieldType type = ftUnknown, TParamType paramType = ptInput)
        : mName(std::move(name)), mDataType(type), mParamType(paramType) {}

    const QString& Name() const { return mName; }
    TParam& Name(const QString& name) { mName = name; return *this; }
    TFieldType DataType() const { return mDataType; }
    TParam& DataType(TFieldType type) { mDataType = type; return *this; }
    TParamType ParamType() const { return mParamType; }
    TParam& ParamType(TParamType type) { mParamType = type; return *this; }

    /// Null or never assigned.
    bool IsNull() const { return mValue.IsNull() || mValue.IsEmpty(); }
    void Clear() { mValue = rt::Variant(); mBlob.clear(); }

    rt::Variant Value() const;
    /// Keeps DataType when one is declared; an untyped parameter takes the value's kind.
    void Value(const rt::Variant& v);

    QString AsString() const;
    void AsString(const QString& v) { set(rt::Variant(v), ftString); }
    int32_t AsInteger() const;
    void AsInteger(int32_t v) { set(rt::Variant(v), ftInteger); }
    int16_t AsSmallInt() const;
    /// Raises rt::EDatabaseError "70000 is not a valid value for parameter 'X'. The allowed
    /// range is -32768 to 32767" rather than bind a wrapped value.
    void AsSmallInt(int v);
    int64_t AsLargeInt() const;
    void AsLargeInt(int64_t v) { set(rt::Variant(v), ftLargeint); }
    double AsFloat() const;
    void AsFloat(double v) { set(rt::Variant(v), ftFloat); }
    double AsCurrency() const { return AsFloat(); }
    void AsCurrency(double v) { set(rt::Variant(v), ftCurrency); }
    rt::TDateTime AsDateTime() const;
    void AsDateTime(rt::TDateTime v) { set(rt::Variant::FromDateTime(v), ftDateTime); }
    /// A date: the time of day is dropped when the value is bound.
    rt::TDateTime AsDate() const { return AsDateTime(); }
    void AsDate(rt::TDateTime v) { set(rt::Variant::FromDateTime(v), ftDate); }
    bool AsBoolean() const;
    void AsBoolean(bool v) { set(rt::Variant(v), ftBoolean); }
    QByteArray AsBlob() const;
    void AsBlob(const QByteArray& v);

    /// Copies value and data type (not name or direction).
    void AssignValue(const TParam& other);

private:
    void set(rt::Variant v, TFieldType type) {
        mValue = std::move(v);
        mBlob.clear();
        mDataType = type;
    }

    QString mName;
    TFieldType mDataType;
    TParamType mParamType;
    rt::Variant mValue;
    QByteArray mBlob;   // value of a ftBlob parameter (mValue then holds true)
};

/// Ordered parameters, found by name (letter case ignored) or by position. Copying copies
/// the parameters.
///
/// Errors: ParamByName of an unknown name raises rt::EDatabaseError
/// "Parameter 'X' not found"; an index outside the list raises rt::EListError
/// "List index out of bounds (n)".
class TParams {
public:
    TParams() = default;
    TParams(const TParams& other);
    TParams& operator=(const TParams& other);
    TParams(TParams&&) noexcept = default;
    TParams& operator=(TParams&&) noexcept = default;

    int Count() const { return int(mItems.size()); }
    TParam& operator[](int index) const { return Items(index); }
    TParam& Items(int index) const;
    TParam* FindParam(const QString& name) const;
    TParam* ParamByName(const QString& name) const;
    int IndexOf(const QString& name) const;
    TParam& CreateParam(TFieldType type, const QString& name, TParamType paramType = ptInput);
    void Clear() { mItems.clear(); }
    /// For each parameter of `source`, the parameter of the same name here (if any) takes
    /// its value and data type.
    void AssignValues(const TParams& source);

    auto begin() const { return mItems.begin(); }
    auto end() const { return mItems.end(); }

private:
    std::vector<std::unique_ptr<TParam>> mItems;
};

} // namespace data
