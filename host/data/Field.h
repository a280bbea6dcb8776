#pragma once

#include "FieldTypes.h"
#include "RowStore.h"

#include "runtime/DateTime.h"
#include "runtime/Variant.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace data {

class TDataSet;

/// How a provider treats a field when it writes changes back (cached updates).
enum TProviderFlag : uint8_t { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
enum class TAutoRefreshFlag : uint8_t { arNone, arAutoInc, arDefault };
using enum TAutoRefreshFlag;

/// A field of a data set: reads and writes the current record's value of one column (or
/// of a calculated value). Getters and setters share a name: `AsString()` reads,
/// `AsString(v)` writes.
///
/// Reading a null value gives "", 0, 0.0, date 0 or false; `AsVariant()` gives a null
/// variant. Reading when the data set is closed or has no current record reads null.
///
/// Errors:
/// - writing when the data set is closed: EDatabaseError "<Name>: Cannot perform this
///   operation on a closed dataset"; not in edit or insert state (or a data field during
///   OnCalcFields): "<Name>: Dataset not in edit or insert mode" (the "<Name>: " part only
///   when the data set has a name);
/// - a read-only field: "Field 'X' cannot be modified";
/// - an integer outside the type's range (16-bit, 32-bit, ...): EDatabaseError
///   "70000 is not a valid value for field 'X'. The allowed range is -32768 to 32767";
/// - a text that does not read as the field's type: rt::EConvertError from the runtime
///   reader ("'abc' is not a valid integer value");
/// - AsFloat of a value the database held as text that is no number (a driver delivered
///   it as unreadableNumber()): rt::EConvertError "Field 'X' holds a text that is not a
///   number";
/// - a conversion the type has no meaning for (a blob as a date, a boolean as a float):
///   EDatabaseError "Cannot access field 'X' as type Float".
/// A text longer than a text field's Size is cut to Size characters when written.
class TField {
public:
    TField(TDataSet* dataSet, QString fieldName, TFieldType type, int size, TFieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // ---- metadata ----
    const QString& FieldName() const { return mFieldName; }
    /// The column title; the field name until one is given.
    QString DisplayLabel() const { return mDisplayLabel.isEmpty() ? mFieldName : mDisplayLabel; }
    TField& DisplayLabel(const QString& label) { mDisplayLabel = label; return *this; }
    TFieldType DataType() const { return mDataType; }
    TFieldKind FieldKind() const { return mKind; }
    /// Characters of a text field (0 means unbounded); 0 for other types.
    int Size() const { return mSize; }
    /// Fixed-width text (the column is blank-filled by the database; its value is kept as
    /// delivered). Switches between ftString and ftFixedChar.
    bool FixedChar() const { return mDataType == ftFixedChar || mDataType == ftFixedWideChar; }
    TField& FixedChar(bool fixed);
    /// Post refuses a record whose required field is null.
    bool Required() const { return mRequired; }
    TField& Required(bool v) { mRequired = v; return *this; }
    bool ReadOnly() const { return mReadOnly; }
    TField& ReadOnly(bool v) { mReadOnly = v; return *this; }
    bool Visible() const { return mVisible; }
    TField& Visible(bool v) { mVisible = v; return *this; }
    /// Cached updates: arAutoInc marks a value the server generates (left out of inserts).
    TAutoRefreshFlag AutoGenerateValue() const { return mAutoGenerate; }
    TField& AutoGenerateValue(TAutoRefreshFlag v) { mAutoGenerate = v; return *this; }
    uint8_t ProviderFlags() const { return mProviderFlags; }
    TField& ProviderFlags(uint8_t flags) { mProviderFlags = flags; return *this; }
    /// Position in the data set's Fields.
    int Index() const { return mIndex; }
    TDataSet* DataSet() const { return mDataSet; }
    bool IsCalculated() const { return mKind != fkData; }
    /// Column of the data set's records this data field reads (-1 while unbound).
    int column() const { return mCol; }

    // ---- value ----
    bool IsNull() const;
    QString AsString() const;
    /// AsString into a text the caller keeps (the same text, null for a null value): a walk
    /// that reads into the same text on every record allocates nothing once its room is
    /// large enough.
    void ReadString(QString& out) const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    rt::TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    rt::Variant AsVariant() const;
    rt::Variant Value() const { return AsVariant(); }
    /// The text a grid shows (same as AsString).
    QString DisplayText() const { return AsString(); }

    void AsString(const QString& v);
    void AsInteger(int32_t v);
    void AsLargeInt(int64_t v);
    void AsFloat(double v);
    void AsDateTime(rt::TDateTime v);
    void AsBoolean(bool v);
    void AsBytes(const QByteArray& v);
    /// Null or empty clears the field.
    void AsVariant(const rt::Variant& v);
    void Value(const rt::Variant& v) { AsVariant(v); }
    void Clear();

    /// Conversions of one stored value (Storage of this field) to what the getters give.
    QString textOf(const Cell& c) const;
    rt::Variant variantOf(const Cell& c) const;
    /// The setters' conversion of a variant to this field's storage (cut, range-checked).
    Cell cellFromVariant(const rt::Variant& v) const;

private:
    friend class TDataSet;
    Cell current() const;
    /// The stored row and store of the current value when it can be read in place.
    const RowStore* direct(qsizetype& row) const;
    void write(Cell c);
    Cell intCell(int64_t v) const;
    Cell textCell(const QString& v) const;
    [[noreturn]] void accessError(const char* typeName) const;
    double checkedFloat(double v) const;

    TDataSet* mDataSet;
    QString mFieldName;
    QString mDisplayLabel;
    TFieldType mDataType;
    Storage mStorage;
    TFieldKind mKind;
    int mSize;
    bool mRequired = false;
    bool mReadOnly = false;
    bool mVisible = true;
    TAutoRefreshFlag mAutoGenerate = arNone;
    uint8_t mProviderFlags = pfInUpdate | pfInWhere;
    int mIndex = -1;
    int mCol = -1;        // column of the data set's rows (data fields of an open data set)
    int mCalcIndex = -1;  // slot in the calculated values (calculated fields)
};

} // namespace data
