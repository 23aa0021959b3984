#include "platform/gtk/main_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using quillory::platform::gtk::MainQueue;

namespace {

// Runs the context until the predicate holds or a few seconds pass.
bool spin_until(GMainContext* context, const std::function<bool()>& done) {
    auto deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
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
    constexpr int threads = 4;
    constexpr int per_thread = 2000;
    std::vector<std::vector<int>> seen(threads);
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                queue.post([&, t, i] { seen[t].push_back(i); });
        });
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(spin_until(context, [&] {
        for (const auto& list : seen)
            if (list.size() != per_thread)
                return false;
        return true;
    }));
    for (const auto& list : seen)
        for (int i = 0; i < per_thread; ++i)
            ASSERT_EQ(list[i], i);
}

TEST_F(MainQueueOnItsOwnContext, AClosedQueueRefusesAndDropsWork) {
    MainQueue queue(context);
    bool ran = false;
    EXPECT_TRUE(queue.post([&] { ran = true; }));
    queue.close();
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    for (int i = 0; i < 10; ++i)
        g_main_context_iteration(context, FALSE);
    EXPECT_FALSE(ran);
}
