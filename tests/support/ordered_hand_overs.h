#pragma once

// Work handed over to a main queue from several threads at once: what each thread handed over arrives
// in the order that thread handed it over. Shared by the queue's core and each backend's queue, which
// differ only in how the main thread's side is driven.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quillory::test_support {

// Hands `per_thread` pieces over from each of `threads` threads through `post(work)` (which answers
// whether the queue took the work), then has `drive(condition)` run the main thread's side until the
// condition holds (answering whether it did) and checks each thread's order. With `while_handing_over`
// the main thread drives while the threads still hand over; otherwise all is handed over first.
template <typename Post, typename Drive>
void expect_each_threads_work_in_order(int threads, int per_thread, Post post, Drive drive,
                                       bool while_handing_over = false) {
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> done_senders{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                EXPECT_TRUE(post([&seen, t, i] { seen[t].push_back(i); }));
            ++done_senders;
        });
    if (!while_handing_over)
        for (auto& sender : senders)
            sender.join();
    const bool all_ran = drive([&] {
        if (done_senders < threads)
            return false;
        for (const auto& list : seen)
            if (list.size() != static_cast<std::size_t>(per_thread))
                return false;
        return true;
    });
    for (auto& sender : senders)
        if (sender.joinable())
            sender.join();
    ASSERT_TRUE(all_ran);
    for (const auto& list : seen)
        for (int i = 0; i < per_thread; ++i)
            ASSERT_EQ(list[i], i);
}

} // namespace quillory::test_support
