#pragma once

// Debug-build checks of where code runs. Functions that use the window or the main-thread half of a
// feature check that they run on the main thread; functions that block (waiting for the user, a
// child program or another thread) check that they do not, since the main thread blocked is a frozen
// window, or a deadlock when the wait is for the main thread itself. In release builds they cost nothing.
//
// The main thread is the thread that runs the event loop, from the loop's start to its end; while no
// loop runs (a test driving a feature directly), every thread passes both checks.

namespace quillory::base {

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

// A short wait the main thread is allowed, for as long as the guard lives (a system program that ends
// at once, say). Say why where it is used.
class AllowShortWaitOnMainThread {
  public:
    AllowShortWaitOnMainThread();
    ~AllowShortWaitOnMainThread();
    AllowShortWaitOnMainThread(const AllowShortWaitOnMainThread&) = delete;
    AllowShortWaitOnMainThread& operator=(const AllowShortWaitOnMainThread&) = delete;
};

// Ends the program, naming the caller's place; for the checks below. (The builtins give the caller's
// place as std::source_location would, which not every standard library here has.)
[[noreturn]] void report_wrong_thread(const char* expected, const char* file, int line, const char* function);

#ifdef NDEBUG
inline void check_on_main_thread() {}
inline void check_may_block() {}
#else
inline void check_on_main_thread(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                 const char* function = __builtin_FUNCTION()) {
    if (!is_main_thread())
        report_wrong_thread("must run on the main thread", file, line, function);
}
// Blocking is allowed off the main thread, and on it only inside AllowShortWaitOnMainThread.
void check_may_block(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                     const char* function = __builtin_FUNCTION());
#endif

} // namespace quillory::base
