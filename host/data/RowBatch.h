#pragma once

#include "FieldTypes.h"
#include "RowStore.h"

#include <QString>
#include <vector>

namespace data {

/// A stored value that the column's type cannot hold (a text in a number column, a date
/// that does not read), met while a forward-only read decoded its row. The row is still
/// delivered, with that cell null; the reader of the row decides what the fault means.
struct RowFault {
    qsizetype row = 0;      // row of its batch
    int column = 0;         // column of the result
    QString columnName;
    QString value;          // the stored value as text
    Storage kind = Storage::Text;  // what the column holds
};

/// Rows of one step of a forward-only read, and the faults of their stored values (at most
/// one per row: the first one met), in row order.
struct RowBatch {
    RowStore rows;
    std::vector<RowFault> faults;
};

} // namespace data
