/*
 * Checks that MainQueue runs posted work on a GLib main context in the order of its hand-over,
 * never inline, and that closing it drops what still waits. The fixture gives each test a fresh
 * context. Work runs only while the test iterates that context, so the test's own thread acts as
 * the main loop.
 */
#include "platform/gtk/main_queue.h"

#include "support/ordered_hand_overs.h"

#include <gtest/gtest.h>

#include <vector>

using quillory::platform::gtk::MainQueue;

namespace {

// Runs the context until the predicate holds or a few seconds pass.
bool spin_until(GMainContext* context, const std::function<bool()>& done) {
    auto deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    // Iterates without blocking, so the deadline is checked again even while no source is ready.
    while (!done() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(context, FALSE);
    return done();
}

struct MainQueueOnItsOwnContext : ::testing::Test {
    void SetUp() override {
        context = g_main_context_new();
        g_main_context_push_thread_default(context);
    }
    void TearDown() override {
        // GLib wants the pop on the thread that pushed, which holds as gtest runs both here.
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    GMainContext* context = nullptr;
};

} // namespace

TEST_F(MainQueueOnItsOwnContext, WorkFromTheMainThreadWaitsItsTurnBehindEarlierWork) {
    MainQueue queue(context);
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        // Handed over while the loop runs work: it must not run inline, ahead of 2.
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(spin_until(context, [&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainQueueOnItsOwnContext, EachThreadsWorkArrivesInTheOrderItWasHandedOver) {
    MainQueue queue(context);
    quillory::test_support::expect_each_threads_work_in_order(
        4, 2000, [&](auto work) { return queue.post(std::move(work)); },
        [&](const auto& condition) { return spin_until(context, condition); });
}

TEST_F(MainQueueOnItsOwnContext, AClosedQueueRefusesAndDropsWork) {
    MainQueue queue(context);
    bool ran = false;
    EXPECT_TRUE(queue.post([&] { ran = true; }));
    queue.close();
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    // No condition can be awaited when nothing should happen, so ten turns give surviving work its
    // chance to run.
    for (int i = 0; i < 10; ++i)
        g_main_context_iteration(context, FALSE);
    EXPECT_FALSE(ran);
}
