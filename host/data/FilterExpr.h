#pragma once

#include "RowStore.h"

#include "runtime/Variant.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class TDataSet;
class TField;

/// Compares column `col` of stored row `row` with a key cell of any kind: texts as texts,
/// numbers and date-times numerically (a stored text against a number is read as one).
/// nullopt when the two cannot be compared. The stored value must not be null.
std::optional<int> compareStored(const RowStore& store, qsizetype row, int col, const Cell& key,
                                 Qt::CaseSensitivity cs);

/// A search key converted for a field of storage `s` (Locate); nullopt when the value
/// cannot equal any value of that field. A null variant gives a null cell.
std::optional<Cell> keyCellFor(Storage s, const rt::Variant& key);

/// A compiled filter expression (see TDataSet::Filter for the language). Field names are
/// resolved against the data set's fields when compiled.
class FilterExpr {
public:
    /// Raises rt::EDatabaseError "Invalid filter expression '<text>': <reason>" or
    /// "Field 'X' not found".
    static std::unique_ptr<FilterExpr> compile(const QString& text, const TDataSet& ds);
    ~FilterExpr();
    bool matches(const RowStore& store, qsizetype row) const;

    struct Node;

private:
    FilterExpr() = default;
    std::vector<Node> mNodes;
    int mRoot = -1;
};

} // namespace data
