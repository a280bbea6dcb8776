#pragma once

#include "data/Driver.h"
#include "data/RecordStream.h"
#include "data/SDatabase.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace appserver {

/// The forward-only read of one provider request: a cursor of the server's session,
/// stepped on a thread of its own a chunk of rows at a time, while the caller walks the
/// batches it has already read. At most a few batches wait; the reading thread waits
/// while they do.
///
/// The session is shared with the caller's other requests (the account lookups run on
/// the same connection, between the reader's chunks): every use of the cursor goes
/// through `session`, which holds the server's session lock for one chunk and gives way
/// to a request that waits for it.
///
/// The count may be taken beside the read (countBeside), on a session of its own that sees
/// the same state: the walk then starts at once, RecordCountKnown says whether the count
/// is in, and RecordCount waits for it.
///
/// Threads: the caller's thread constructs, calls Next and RecordCount, finish() and the
/// destructor; the reading thread only fetches; the counting thread only counts. After a
/// failure of the read (or after finish()) Next raises the reason once the batches read
/// before it are taken.
class RowReader final : public data::RecordStream {
public:
    /// Runs `body` with the server's session held (the cursor may then be used).
    using Session = std::function<void(const std::function<void()>& body)>;

    /// Takes over `cursor` with its first batch already read (`first`, complete when
    /// `done`), and the row count taken in the same read. The caller holds the session.
    RowReader(std::unique_ptr<data::driver::RowCursor> cursor, data::RowBatch first, bool done, int64_t count,
              Session session);
    /// A read on a session of its own (`own`, which the cursor's statement belongs to):
    /// the reading thread starts at once, with no batch read yet; setCount gives the count
    /// before the caller asks for it.
    RowReader(std::unique_ptr<data::driver::RowCursor> cursor, std::unique_ptr<data::SDatabase> own);
    void setCount(int64_t count) { mCount = count; }
    /// Takes the count on a thread of its own: `count` runs there, on `counter` (a
    /// session that reads the same state as the cursor, which it owns from now on).
    void countBeside(std::unique_ptr<data::SDatabase> counter, std::function<int64_t()> count);
    ~RowReader() override;
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    const std::vector<data::TFieldDef>& Fields() const override { return mFields; }
    /// Waits for a count taken beside the read; raises rt::EDatabaseError when it failed.
    int64_t RecordCount() const override;
    bool RecordCountKnown() const override;
    bool Next(data::RowBatch& out) override;

    /// Ends the read now: the reading thread stops and the cursor is released (under the
    /// session). Called by the server before it ends the read or writes; the session lock
    /// must not be held by the caller. Idempotent; never raises.
    void finish() noexcept;

    /// Rows a batch holds, and the rows read under one hold of the session.
    static constexpr int kBatchRows = 4096;
    static constexpr int kChunkRows = 512;
    /// Batches read ahead at most.
    static constexpr size_t kAhead = 3;

    /// Called once from the destructor (the server forgets the read).
    std::function<void(RowReader*)> Gone;

private:
    void run();
    /// Ends the transaction of a session of this read, then closes it.
    static void release(std::unique_ptr<data::SDatabase>& db) noexcept;

    std::vector<data::TFieldDef> mFields;
    std::vector<data::Storage> mKinds;   // of mFields
    mutable int64_t mCount;
    mutable QString mCountError;               // why a count beside the read failed
    std::unique_ptr<data::SDatabase> mCounter;  // outlives the counting
    mutable std::future<int64_t> mCounting;
    Session mSession;
    std::unique_ptr<data::SDatabase> mOwn;   // outlives the cursor
    std::unique_ptr<data::driver::RowCursor> mCursor;

    std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<data::RowBatch> mReady;
    std::vector<data::RowStore> mSpent;   // batches handed back, for the reading thread
    bool mDone = false;     // the reading thread has nothing more to add
    bool mStop = false;     // the caller wants it to end
    QString mError;         // why the read ended early, if it did
    std::thread mThread;
};

} // namespace appserver
