// The one owner of feature threads, and the debug checks of where code runs.

#include "base/result.h"
#include "base/thread_checks.h"
#include "base/thread_group.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace quillory::base {
namespace {

using test_support::eventually;

TEST(ThreadGroup, JoinsEveryThreadAlsoThoseItsThreadsStart) {
    std::atomic<int> ran{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        ThreadGroup group;
        for (int i = 0; i < 8; ++i) {
            // Each waits, then starts one more, as the accept loop starts connection threads.
            ASSERT_TRUE(group.start([&group, &ran, released] {
                released.wait();
                ASSERT_TRUE(group.start([&ran] { ++ran; }));
                ++ran;
            }));
        }
        EXPECT_EQ(group.running(), 8u);
        release.set_value();
        group.join_all();
        EXPECT_EQ(ran.load(), 16);
        EXPECT_EQ(group.running(), 0u);

        // The group goes with a thread still at work: it waits for it rather than leave it behind.
        ASSERT_TRUE(group.start([&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++ran;
        }));
    }
    EXPECT_EQ(ran.load(), 17);
}

TEST(ThreadGroup, JoinAllWaitsForAThreadStartedAfterItTookTheList) {
    ThreadGroup group;
    // Promises rather than std::latch: the atomic waits of mingw's GCC 12.2 library can miss a wake-up.
    std::promise<void> go, release, late_in_group;
    std::shared_future<void> may_start = go.get_future().share(), released = release.get_future().share();
    std::atomic<bool> late_done{false}, joined{false};
    ASSERT_TRUE(group.start([&, may_start, released] {
        may_start.wait();
        EXPECT_TRUE(group.start([&late_done, released] {
            released.wait();
            late_done = true;
        }));
        late_in_group.set_value();
    }));
    bool late_done_when_joined = false;
    std::thread owner([&] {
        group.join_all();
        late_done_when_joined = late_done.load();
        joined = true;
    });
    // join_all has taken the list once the waiting thread no longer counts as running.
    EXPECT_TRUE(eventually([&] { return group.running() == 0; }));
    go.set_value();
    late_in_group.get_future().wait();
    // The late thread counts until join_all takes it too; it cannot end before it is released.
    EXPECT_TRUE(eventually([&] { return group.running() == 0 || joined; }));
    EXPECT_FALSE(joined);
    release.set_value();
    owner.join();
    EXPECT_TRUE(late_done_when_joined);
}

Result<int> half(int value) {
    if (value % 2 != 0)
        return Error{"odd"};
    return value / 2;
}

Result<void> must_be_even(int value) {
    if (value % 2 != 0)
        return Error{"odd"};
    return {};
}

// Halves twice, checking each step; steps counts how far it got.
Result<int> quarter(int value, int& steps) {
    int once = TRY(half(value));
    ++steps;
    TRY(must_be_even(once));
    ++steps;
    return TRY(half(once));
}

TEST(Try, PassesTheFirstErrorOnAndGoesNoFurther) {
    struct Case {
        int value;
        Result<int> answer;
        int steps;
    };
    const Case cases[] = {{12, 3, 2}, {6, Error{"odd"}, 1}, {5, Error{"odd"}, 0}};
    for (const Case& c : cases) {
        int steps = 0;
        auto answer = quarter(c.value, steps);
        EXPECT_EQ(answer.ok(), c.answer.ok()) << c.value;
        if (answer.ok() && c.answer.ok()) {
            EXPECT_EQ(*answer, *c.answer);
        } else if (!answer.ok() && !c.answer.ok()) {
            EXPECT_EQ(answer.error(), c.answer.error());
        }
        EXPECT_EQ(steps, c.steps) << c.value;
    }
}

#ifndef NDEBUG

class ThreadChecksDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs the check on a thread of its own while this thread is the main thread.
template <typename Check> void off_the_main_thread(Check check) {
    MainThreadScope main_thread;
    std::thread([&] { check(); }).join();
}

TEST_F(ThreadChecksDeathTest, MainThreadWorkOffTheMainThreadEndsTheProgram) {
    EXPECT_DEATH(off_the_main_thread([] { check_on_main_thread(); }), "must run on the main thread");
    off_the_main_thread([] { check_may_block(); }); // a worker may block
    MainThreadScope main_thread;
    check_on_main_thread();
}

TEST_F(ThreadChecksDeathTest, BlockingOnTheMainThreadEndsTheProgramUnlessItIsAnAllowedShortWait) {
    EXPECT_DEATH(
        {
            MainThreadScope main_thread;
            check_may_block();
        },
        "blocks and must not run on the main thread");
    MainThreadScope main_thread;
    AllowShortWaitOnMainThread short_wait;
    check_may_block();
}

TEST_F(ThreadChecksDeathTest, WithoutALoopEveryThreadPasses) {
    check_on_main_thread();
    check_may_block();
    std::thread([] {
        check_on_main_thread();
        check_may_block();
    }).join();
}

#endif

} // namespace
} // namespace quillory::base
