#include "RowReader.h"

#include "runtime/Exceptions.h"

namespace appserver {

namespace {

data::RowStore emptyLike(const std::vector<data::TFieldDef>& fields) {
    std::vector<data::Storage> kinds;
    kinds.reserve(fields.size());
    for (const data::TFieldDef& f : fields) kinds.push_back(data::storageOf(f.DataType));
    return data::RowStore(std::move(kinds));
}

} // namespace

RowReader::RowReader(std::unique_ptr<data::driver::RowCursor> cursor, data::RowBatch first, bool done, int64_t count,
                     Session session)
    : mFields(cursor->fields()), mKinds(emptyLike(mFields).kinds()), mCount(count), mSession(std::move(session)),
      mCursor(std::move(cursor)) {
    if (first.rows.rowCount() > 0) mReady.push_back(std::move(first));
    if (done) {
        mDone = true;
        mCursor.reset();  // the caller holds the session
    } else {
        mThread = std::thread([this] { run(); });
    }
}

RowReader::RowReader(std::unique_ptr<data::driver::RowCursor> cursor, std::unique_ptr<data::SDatabase> own)
    : mFields(cursor->fields()), mKinds(emptyLike(mFields).kinds()), mCount(0),
      mSession([](const std::function<void()>& body) { body(); }),
      mOwn(std::move(own)), mCursor(std::move(cursor)) {
    mThread = std::thread([this] { run(); });
}

RowReader::~RowReader() {
    finish();
    if (Gone) Gone(this);
}

void RowReader::countBeside(std::unique_ptr<data::SDatabase> counter, std::function<int64_t()> count) {
    mCounter = std::move(counter);
    mCounting = std::async(std::launch::async, std::move(count));
}

int64_t RowReader::RecordCount() const {
    // get() empties the future, so later calls skip this block and answer from the stored count,
    // or raise the stored error again.
    if (mCounting.valid()) {
        try {
            mCount = mCounting.get();
        } catch (const std::exception& e) {
            mCountError = rt::messageOf(e);
        }
    }
    if (!mCountError.isEmpty()) throw rt::EDatabaseError(mCountError);
    return mCount;
}

bool RowReader::RecordCountKnown() const {
    return !mCounting.valid() || mCounting.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void RowReader::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> l(mLock);
            mChanged.wait(l, [&] { return mStop || mReady.size() < kAhead; });
            if (mStop) break;
        }
        data::RowBatch batch;
        {
            std::lock_guard<std::mutex> l(mLock);
            if (!mSpent.empty()) {
                batch.rows = std::move(mSpent.back());
                mSpent.pop_back();
            }
        }
        if (batch.rows.kinds() != mKinds) batch.rows = emptyLike(mFields);
        bool more = true;
        QString error;
        try {
            while (more && batch.rows.rowCount() < kBatchRows) {
                mSession([&] { more = mCursor->fetch(batch, kChunkRows); });
                std::lock_guard<std::mutex> l(mLock);
                if (mStop) break;
            }
        } catch (const std::exception& e) {
            error = rt::messageOf(e);
            more = false;
        }
        std::lock_guard<std::mutex> l(mLock);
        if (batch.rows.rowCount() > 0 && !mStop) mReady.push_back(std::move(batch));
        if (!error.isEmpty()) mError = error;
        if (!more || mStop) break;
        mChanged.notify_all();
    }
    std::lock_guard<std::mutex> l(mLock);
    mDone = true;
    mChanged.notify_all();
}

bool RowReader::Next(data::RowBatch& out) {
    // The batch the caller is done with serves the reading thread again: its memory is
    // already the process's, so rows read into it touch no new page.
    data::RowStore spent = std::move(out.rows);
    const bool reuse = spent.memoryUsed() > 0 && spent.kinds() == mKinds;
    if (reuse) spent.recycle();
    std::unique_lock<std::mutex> l(mLock);
    if (reuse && mSpent.size() <= kAhead) mSpent.push_back(std::move(spent));
    mChanged.wait(l, [&] { return !mReady.empty() || mDone; });
    if (!mReady.empty()) {
        out = std::move(mReady.front());
        mReady.pop_front();
        mChanged.notify_all();
        return true;
    }
    if (mStop && mError.isEmpty())
        throw rt::EDatabaseError(QStringLiteral("The read of the rows was ended before its last row"));
    if (!mError.isEmpty()) throw rt::EDatabaseError(mError);
    return false;
}

void RowReader::finish() noexcept {
    {
        std::lock_guard<std::mutex> l(mLock);
        if (!mDone) mStop = true;
        mChanged.notify_all();
    }
    if (mThread.joinable()) mThread.join();
    if (mCursor) {
        try {
            mSession([&] { mCursor.reset(); });
        } catch (...) {
            mCursor.reset();
        }
    }
    release(mOwn);
    // A count still under way ends first: it is short, and its session goes with it.
    if (mCounting.valid()) mCounting.wait();
    release(mCounter);
}

void RowReader::release(std::unique_ptr<data::SDatabase>& db) noexcept {
    if (!db) return;
    // The read ends here, not when the server notices the client has gone: a session
    // closed with its transaction open still reads as idle in a transaction for a moment
    // after the caller has been told the read is over.
    try {
        if (db->Connected() && db->InTransaction()) db->ExecSQL(QStringLiteral("COMMIT"));
    } catch (...) {
        // A session that cannot end its read is closed all the same; the server ends it.
    }
    db.reset();
}

} // namespace appserver
