#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {

/// Items one thread hands over, handled in the order given on a thread of their own
/// (started by the first item), so the giver can prepare the next ones meanwhile.
///
/// - give() waits while `maxWaiting` items wait, and raises an earlier failure.
/// - The first exception `handle` raises is kept; the items after it are dropped, and it is
///   raised again, as the same exception, on the giving thread at its next give() or
///   wait().
/// - Handled items come back through takeBack(), so their buffers keep their room.
/// - wait() returns once every item given is handled; only then may the giver touch what
///   `handle` works on.
/// - The destructor stops the thread after the item in hand, dropping what still waits.
template <class T>
class OrderedWorker {
public:
    OrderedWorker(std::function<void(T&)> handle, size_t maxWaiting)
        : mHandle(std::move(handle)), mMaxWaiting(maxWaiting) {}
    ~OrderedWorker() {
        {
            const std::lock_guard l(mM);
            mStop = true;
        }
        mWork.notify_one();
        if (mThread.joinable()) mThread.join();
    }
    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;

    void give(T item) {
        std::unique_lock l(mM);
        mRoom.wait(l, [&] { return mWaiting.size() < mMaxWaiting || mFailure; });
        if (mFailure) std::rethrow_exception(mFailure);
        if (!mThread.joinable()) mThread = std::thread([this] { run(); });
        mWaiting.push_back(std::move(item));
        mWork.notify_one();
    }
    /// A handled item into `out`; false when none is back yet.
    bool takeBack(T& out) {
        const std::lock_guard l(mM);
        if (mDone.empty()) return false;
        out = std::move(mDone.back());
        mDone.pop_back();
        return true;
    }
    void wait() {
        std::unique_lock l(mM);
        mRoom.wait(l, [&] { return (mWaiting.empty() && !mBusy) || mFailure; });
        if (mFailure) std::rethrow_exception(mFailure);
    }

private:
    void run() {
        std::unique_lock l(mM);
        for (;;) {
            mWork.wait(l, [&] { return !mWaiting.empty() || mStop; });
            if (mStop) return;
            T item = std::move(mWaiting.front());
            mWaiting.pop_front();
            mBusy = true;
            l.unlock();
            std::exception_ptr failure;
            try {
                mHandle(item);
            } catch (...) {
                failure = std::current_exception();
            }
            l.lock();
            mBusy = false;
            if (failure) {
                mFailure = failure;
                mWaiting.clear();
            } else {
                mDone.push_back(std::move(item));
            }
            mRoom.notify_all();
        }
    }

    const std::function<void(T&)> mHandle;
    const size_t mMaxWaiting;
    std::mutex mM;
    std::condition_variable mWork, mRoom;
    std::deque<T> mWaiting;
    std::vector<T> mDone;
    std::exception_ptr mFailure;
    bool mBusy = false;
    bool mStop = false;
    std::thread mThread;
};

} // namespace rt
