#include "runtime/OrderedWorker.h"

#include "runtime/Exceptions.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace {

// Items are handled in the order given, off the giving thread, and come back for reuse.
TEST(OrderedWorker, HandlesItemsInOrderOnAThreadOfItsOwn) {
    std::vector<int> seen;
    std::thread::id where;
    rt::OrderedWorker<std::vector<int>> worker(
        [&](std::vector<int>& item) {
            where = std::this_thread::get_id();
            seen.insert(seen.end(), item.begin(), item.end());
            item.clear();
        },
        2);
    for (int i = 0; i < 200; i += 4) worker.give({i, i + 1, i + 2, i + 3});
    worker.wait();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[size_t(i)], i);
    EXPECT_NE(where, std::this_thread::get_id());
    std::vector<int> back{7};
    EXPECT_TRUE(worker.takeBack(back));
    EXPECT_TRUE(back.empty()) << "a handled item comes back as the handler left it";
}

// The first failure is raised on the giving thread as the same exception, at the next give
// or wait (whichever comes first); nothing given after it is handled.
TEST(OrderedWorker, TheFirstFailureReachesTheGiverAndStopsTheRest) {
    for (const bool atWait : {false, true}) {
        SCOPED_TRACE(atWait ? "raised at wait" : "raised at give");
        std::atomic<int> handled = 0;
        rt::OrderedWorker<int> worker(
            [&](int& n) {
                if (n == 3) throw rt::EInOutError(QStringLiteral("Cannot write file \"x\". No space left on device"), 28);
                ++handled;
            },
            8);
        for (int n = 1; n <= 3; ++n) worker.give(n);
        bool raised = false;
        try {
            if (atWait) {
                worker.wait();
            } else {
                // Gives until the failure shows; every give after it raises too.
                for (int n = 4; n < 100000; ++n) worker.give(n);
            }
        } catch (const rt::EInOutError& e) {
            raised = true;
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot write file \"x\". No space left on device"));
        }
        EXPECT_TRUE(raised);
        EXPECT_THROW(worker.wait(), rt::EInOutError);
        EXPECT_EQ(handled.load(), 2) << "items after the failure were handled";
    }
}

// Destroyed with items still waiting (the run failed elsewhere): the item in hand is
// finished, the others are dropped unhandled, and the destructor returns.
TEST(OrderedWorker, GoingAwayFinishesTheItemInHandAndDropsTheRest) {
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<bool> entered = false;
    std::atomic<int> handled = 0;
    std::thread releaser;
    {
        rt::OrderedWorker<int> worker(
            [&](int&) {
                entered = true;
                go.wait();
                ++handled;
            },
            4);
        for (int n = 0; n < 4; ++n) worker.give(n);
        while (!entered) std::this_thread::yield();
        // Released only once the destructor below has asked the thread to stop.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_EQ(handled.load(), 1);
}

} // namespace
