#pragma once

// Debug-build checks of where code runs. Functions that use the window or the main-thread half of a
// feature check that they run on the main thread; functions that block (waiting for the user, a
// child program or another thread) check that they do not, since the main thread blocked is a frozen
// window, or a deadlock when the wait is for the main thread itself. In release builds they cost nothing.
//
// The main thread is the thread that runs the event loop, from the loop's start to its end; while no
// loop runs (a test driving a feature directly), every thread passes both checks.

#include <source_location>

namespace quillory_lib::base {

// Main thread. Marks the calling thread as the main thread until the guard goes.
class MainThreadScope {
  public:
    MainThreadScope();
    ~MainThreadScope();
    MainThreadScope(const MainThreadScope&) = delete;
    MainThreadScope& operator=(const MainThreadScope&) = delete;
};

// The caller is the loop's thread, or no loop runs.
bool is_main_thread();
// The caller is not the loop's thread (also true while no loop runs).
bool is_off_main_thread();

// A short wait the main thread is allowed, for as long as the guard lives (a system program that ends
// at once, say). Say why where it is used.
class AllowShortWaitOnMainThread {
  public:
    AllowShortWaitOnMainThread();
    ~AllowShortWaitOnMainThread();
    AllowShortWaitOnMainThread(const AllowShortWaitOnMainThread&) = delete;
    AllowShortWaitOnMainThread& operator=(const AllowShortWaitOnMainThread&) = delete;
};

// Ends the program with the caller's place in debug builds when the check fails.
void report_wrong_thread(const char* expected, std::source_location where);

#ifdef NDEBUG
inline void check_on_main_thread(std::source_location = std::source_location::current()) {}
inline void check_may_block(std::source_location = std::source_location::current()) {}
#else
inline void check_on_main_thread(std::source_location where = std::source_location::current()) {
    if (!is_main_thread())
        report_wrong_thread("must run on the main thread", where);
}
// Blocking is allowed off the main thread, and on it only inside AllowShortWaitOnMainThread.
void check_may_block(std::source_location where = std::source_location::current());
#endif

} // namespace quillory_lib::base
