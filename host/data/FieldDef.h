#pragma once

#include "FieldTypes.h"

#include <QString>
#include <vector>

namespace data {

/// Description of one column: of a result, of a data packet, or of an in-memory table
/// before CreateDataSet. Size is the character count of a text type (0 for the others).
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;

    bool FixedChar() const { return DataType == ftFixedChar || DataType == ftFixedWideChar; }
    bool operator==(const TFieldDef&) const = default;
};

/// Ordered list of field definitions (the platform's FieldDefs).
class TFieldDefs {
public:
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false) {
        mDefs.push_back(TFieldDef{name, type, size, required});
        return mDefs.back();
    }
    void Clear() { mDefs.clear(); }
    int Count() const { return int(mDefs.size()); }
    const TFieldDef& operator[](int i) const { return mDefs[size_t(i)]; }
    TFieldDef& operator[](int i) { return mDefs[size_t(i)]; }
    /// Index of the definition named `name` (letter case ignored), -1 when absent.
    int IndexOf(const QString& name) const {
        for (size_t i = 0; i < mDefs.size(); ++i)
            if (mDefs[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
    const std::vector<TFieldDef>& list() const { return mDefs; }
    std::vector<TFieldDef>& list() { return mDefs; }

private:
    std::vector<TFieldDef> mDefs;
};

} // namespace data
