#include "platform/win32/main_queue.h"

#include "message_loop.h"
#include "support/ordered_hand_overs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using quillory::platform::win32::MainQueue;
using test_support::pump_until;

namespace {

std::unique_ptr<MainQueue> make_queue() {
    auto queue = MainQueue::create();
    EXPECT_TRUE(queue) << queue.error().text;
    return queue ? std::move(queue).value() : nullptr;
}

} // namespace

TEST(MainQueue, WorkFromTheMainThreadWaitsItsTurnBehindEarlierWork) {
    auto queue = make_queue();
    ASSERT_TRUE(queue);
    std::vector<int> order;
    queue->post([&] {
        order.push_back(1);
        // Handed over while the loop runs work: it must not run inline, ahead of 2.
        queue->post([&] { order.push_back(3); });
    });
    queue->post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(pump_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueue, EachThreadsWorkArrivesInTheOrderItWasHandedOver) {
    auto queue = make_queue();
    ASSERT_TRUE(queue);
    // All of it is handed over before the main thread drains any: more than a thread's message queue
    // holds (10,000), so a message for each piece would be refused.
    quillory::test_support::expect_each_threads_work_in_order(
        4, 5000, [&](auto work) { return queue->post(std::move(work)); },
        [](const auto& condition) { return pump_until(condition); });
}

TEST(MainQueue, WorkHandedOverDuringAModalLoopRunsInsideIt) {
    auto queue = make_queue();
    ASSERT_TRUE(queue);
    std::vector<std::string> order;
    bool inner_ran = false;
    bool inner_loop_ended = false;
    queue->post([&] {
        order.push_back("dialog shown");
        // As a dialog's modal loop would: another thread hands work over while it runs.
        std::thread([&] { queue->post([&] { inner_ran = true; }); }).join();
        inner_loop_ended = pump_until([&] { return inner_ran; }, std::chrono::seconds(30));
        order.push_back("dialog closed");
    });
    queue->post([&] { order.push_back("after the dialog"); });
    ASSERT_TRUE(pump_until([&] { return order.size() == 3; }));
    EXPECT_TRUE(inner_loop_ended) << "work handed over while a modal loop ran waited for it to end";
    EXPECT_EQ(order, (std::vector<std::string>{"dialog shown", "after the dialog", "dialog closed"}));
}

TEST(MainQueue, AClosedQueueRefusesAndDropsWork) {
    auto queue = make_queue();
    ASSERT_TRUE(queue);
    bool ran = false;
    EXPECT_TRUE(queue->post([&] { ran = true; }));
    queue->close();
    EXPECT_FALSE(queue->post([&] { ran = true; }));
    // Posted messages come in order: once this one is here, the wake posted before the close was handled.
    constexpr UINT marker = WM_APP + 77;
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), marker, 0, 0));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != marker)
        DispatchMessageW(&message);
    EXPECT_FALSE(ran);
}

TEST(MainQueue, GoesIdleOnceABurstLongerThanOneTurnIsDone) {
    auto queue = make_queue();
    ASSERT_TRUE(queue);
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"QuilloryMainQueue", nullptr);
    ASSERT_NE(window, nullptr);
    // Each piece takes a few milliseconds, so the burst needs several turns of 8 ms.
    constexpr int pieces = 20;
    int ran = 0;
    for (int i = 0; i < pieces; ++i)
        queue->post([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            while (std::chrono::steady_clock::now() < until) {
            }
            ++ran;
        });
    int resumed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ran < pieces && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            resumed += message.hwnd == window && message.message == WM_TIMER;
            DispatchMessageW(&message);
        }
    }
    ASSERT_EQ(ran, pieces);
    EXPECT_GT(resumed, 0) << "the burst ran in one turn, so this test saw no resume";
    // The queue's timer is its own window's: killing it says whether it was still set.
    EXPECT_FALSE(KillTimer(window, 1)) << "a timer keeps firing for a queue with nothing to do";
}
