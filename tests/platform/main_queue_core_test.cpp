// The main queue's core without a window: the test is the main thread and runs its turns, and counts
// the turns the queue asks for.

#include "platform/main_queue_core.h"

#include "support/ordered_hand_overs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using quillory::platform::MainQueueCore;

namespace {

class CountingQueue final : public MainQueueCore {
  public:
    explicit CountingQueue(std::chrono::steady_clock::duration budget = quillory::platform::turn_budget)
        : MainQueueCore(budget) {}

    using MainQueueCore::run_turn;
    using MainQueueCore::turn_begins;
    using MainQueueCore::TurnEnd;

    std::atomic<int> asked{0};       // turns asked for
    std::atomic<bool> refuse{false}; // the ask cannot go out, as when the message queue is full
    int idles = 0;

    // As a backend runs it: from a wake until a turn goes idle.
    int run_until_idle() {
        int turns = 1;
        while (run_turn() == TurnEnd::budget_spent)
            ++turns;
        return turns;
    }

  private:
    bool wake() override {
        ++asked;
        return !refuse;
    }
    void went_idle() override { ++idles; }
};

} // namespace

TEST(MainQueueCore, WorkHandedOverDuringATurnWaitsBehindEarlierWorkAndAsksForNoOtherTurn) {
    CountingQueue queue;
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "work ran as it was handed over";
    EXPECT_EQ(queue.asked, 1);
    EXPECT_EQ(queue.run_until_idle(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.asked, 1);
    EXPECT_EQ(queue.idles, 1);
    // Idle again: the next hand-over asks for a turn.
    queue.post([] {});
    EXPECT_EQ(queue.asked, 2);
}

TEST(MainQueueCore, ATurnWhoseBudgetIsSpentRunsOnePieceAndLeavesTheRestInOrder) {
    CountingQueue queue(std::chrono::steady_clock::duration::zero());
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        queue.post([&, i] { order.push_back(i); });
    for (int turn = 0; turn < 2; ++turn) {
        // As on Windows, where each turn that was asked for begins so.
        queue.turn_begins();
        ASSERT_EQ(queue.run_turn(), CountingQueue::TurnEnd::budget_spent);
        EXPECT_EQ(order.size(), static_cast<std::size_t>(turn + 1));
        // The backend brings the next turn about: a hand-over meanwhile asks for none.
        queue.post([&, turn] { order.push_back(10 + turn); });
        EXPECT_EQ(queue.asked, 1);
    }
    EXPECT_EQ(queue.run_until_idle(), 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 10, 11}));
    EXPECT_EQ(queue.idles, 1);
}

TEST(MainQueueCore, ATurnRunsWhatWasQueuedWhileTheBudgetLasts) {
    CountingQueue queue(std::chrono::hours(1));
    int ran = 0;
    for (int i = 0; i < 1000; ++i)
        queue.post([&] { ++ran; });
    EXPECT_EQ(queue.run_turn(), CountingQueue::TurnEnd::idle);
    EXPECT_EQ(ran, 1000);
}

TEST(MainQueueCore, AnAskThatCouldNotGoOutIsMadeAgainByTheNextHandOver) {
    CountingQueue queue;
    queue.refuse = true;
    queue.post([] {});
    queue.refuse = false;
    queue.post([] {});
    EXPECT_EQ(queue.asked, 2);
    queue.post([] {});
    EXPECT_EQ(queue.asked, 2);
}

TEST(MainQueueCore, OnceATurnBeginsAHandOverAsksForATurnOfItsOwn) {
    // As a modal loop inside a piece of work needs: the turn that runs it cannot drain the queue.
    CountingQueue queue;
    bool inner_ran = false;
    queue.post([&] {
        queue.post([&] { inner_ran = true; });
        EXPECT_EQ(queue.asked, 2) << "a hand-over during the turn asked for no turn";
        queue.turn_begins();
        EXPECT_EQ(queue.run_turn(), CountingQueue::TurnEnd::idle);
        EXPECT_TRUE(inner_ran);
    });
    queue.turn_begins();
    EXPECT_EQ(queue.run_turn(), CountingQueue::TurnEnd::idle);
    EXPECT_TRUE(inner_ran);
}

TEST(MainQueueCore, EachThreadsWorkArrivesInTheOrderItWasHandedOver) {
    CountingQueue queue(std::chrono::microseconds(50));
    // Turns run while the senders still hand over.
    quillory::test_support::expect_each_threads_work_in_order(
        4, 5000, [&](auto work) { return queue.post(std::move(work)); },
        [&](const auto& condition) {
            while (!condition())
                queue.run_turn();
            return true;
        },
        true);
}

TEST(MainQueueCore, AClosedQueueRefusesWorkAndDropsWhatWaits) {
    CountingQueue queue;
    bool ran = false;
    auto held = std::make_shared<int>(0);
    EXPECT_TRUE(queue.post([&, held] { ran = true; }));
    EXPECT_EQ(held.use_count(), 2);
    queue.close();
    EXPECT_EQ(held.use_count(), 1) << "work dropped by the close is still held";
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    EXPECT_EQ(queue.run_turn(), CountingQueue::TurnEnd::idle);
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue.asked, 1);
}
