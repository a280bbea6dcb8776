#pragma once

#include "FieldDef.h"
#include "RowBatch.h"

#include <cstdint>
#include <vector>

namespace data {

/// The rows of one statement read forward only, a batch at a time, in memory that does
/// not grow with the result: what a client data set opened Unidirectional walks.
///
/// A walk uses it through the data set (SClientDataSet::Unidirectional): the data set
/// holds one batch; Next() past its last row asks for the next batch. Rows that arrive
/// while the walk works on the current batch are read beside it (the application server
/// reads ahead on a thread of its own, a few batches at most).
///
/// RecordCount is the number of rows the statement gives, counted in the same
/// consistent read as the rows themselves, so it matches what the walk will meet. It may
/// still be under way when the first rows arrive (RecordCountKnown); RecordCount then
/// waits for it, and raises rt::EDatabaseError with the server's message when it failed.
///
/// Threads: the caller's thread calls everything. Errors: Next raises rt::EDatabaseError
/// with the server's message when the read fails (a lost connection, the read ended by a
/// write); the stream then has nothing more.
class RecordStream {
public:
    virtual ~RecordStream() = default;
    virtual const std::vector<TFieldDef>& Fields() const = 0;
    virtual int64_t RecordCount() const = 0;
    /// Whether RecordCount answers without waiting.
    virtual bool RecordCountKnown() const { return true; }
    /// The next batch of rows (never empty) into `out`; false when the rows are over.
    virtual bool Next(RowBatch& out) = 0;
};

} // namespace data
