#pragma once

#include "DateTime.h"
#include "NumberFormat.h"

#include <QString>
#include <memory>
#include <vector>
#include <cstdint>

namespace rt {

enum class VarType : uint8_t {
    Empty, Null, SmallInt, Integer, Int64, Double, Currency, Date, Boolean, String, Array
};

/// Tagged value with the platform's conversion rules:
/// - empty converts to 0, to "" and to false; null fails every conversion to a number,
///   date, boolean or text with EVariantError (use VarToStr for null-tolerant text);
/// - text converts to a number or date under the regional settings (EVariantError when it
///   does not read); a number converts to text in the general form;
/// - booleans convert to -1/0 (true/false) and text "True"/"False".
/// Currency is a scaled 64-bit integer (4 decimals).
class Variant {
public:
    Variant() = default;                       // empty
    Variant(int16_t v) : mType(VarType::SmallInt), mInt(v) {}
    Variant(int32_t v) : mType(VarType::Integer), mInt(v) {}
    Variant(int64_t v) : mType(VarType::Int64), mInt(v) {}
    Variant(double v) : mType(VarType::Double), mDouble(v) {}
    Variant(long double v) : mType(VarType::Double), mDouble(static_cast<double>(v)) {}
    Variant(bool v) : mType(VarType::Boolean), mInt(v ? 1 : 0) {}
    Variant(const QString& v) : mType(VarType::String), mString(v) {}
    Variant(const char* v) : mType(VarType::String), mString(QString::fromUtf8(v)) {}
    Variant(const char16_t* v) : mType(VarType::String), mString(QString::fromUtf16(v)) {}

    static Variant Null();
    static Variant FromDateTime(TDateTime dt);
    static Variant FromCurrency(int64_t scaledBy10000);
    static Variant Array(std::vector<Variant> items);

    VarType Type() const { return mType; }
    bool IsEmpty() const { return mType == VarType::Empty; }
    bool IsNull() const { return mType == VarType::Null; }
    bool IsArray() const { return mType == VarType::Array; }
    bool IsNumeric() const;      // integer kinds, double, currency
    bool IsText() const { return mType == VarType::String; }

    double AsDouble() const;
    Extended AsExtended() const;
    int32_t AsInteger() const;   // rounds doubles (banker's), as the platform
    int64_t AsInt64() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    QString AsString() const;
    int64_t AsCurrency() const;  // scaled by 10000

    // Arrays (VarArrayOf): bounds 0..Count()-1.
    int Count() const;
    const Variant& operator[](int i) const;
    Variant& operator[](int i);

    /// Variant comparison: null equals only null and orders below everything else; two
    /// texts compare as texts (case-sensitive); a text against a number or date is read as
    /// a number (EVariantError when it does not read); otherwise numerically (empty is 0).
    /// Returns <0, 0 or >0.
    static int Compare(const Variant& a, const Variant& b);
    bool operator==(const Variant& o) const { return Compare(*this, o) == 0; }
    bool operator!=(const Variant& o) const { return Compare(*this, o) != 0; }
    bool operator<(const Variant& o) const { return Compare(*this, o) < 0; }
    bool operator>(const Variant& o) const { return Compare(*this, o) > 0; }
    bool operator<=(const Variant& o) const { return Compare(*this, o) <= 0; }
    bool operator>=(const Variant& o) const { return Compare(*this, o) >= 0; }

    /// The platform's name of a kind, for messages: "Null", "Double", "String", ...
    static QString TypeName(VarType t);

private:
    [[noreturn]] void castError(VarType target) const;

    VarType mType = VarType::Empty;
    int64_t mInt = 0;            // integer kinds, boolean, currency (scaled)
    double mDouble = 0;          // double and date
    QString mString;
    std::shared_ptr<std::vector<Variant>> mArray;
};

/// Null-tolerant text: null and empty give "".
QString VarToStr(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
/// VarArrayOf([a, b, ...]).
Variant VarArrayOf(std::initializer_list<Variant> items);

} // namespace rt
