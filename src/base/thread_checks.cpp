/*
 * Keeps the id of the thread running the event loop and compares callers with it. MainThreadScope
 * sets and clears that id for the whole process, while the allowance for short waits is counted
 * per thread; a failed check prints the caller's place and aborts.
 */
#include "base/thread_checks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quillory::base {

namespace {

// The id of a default-constructed std::thread::id: no loop runs.
std::atomic<std::thread::id> main_thread{};
// A count rather than a flag, so guards can nest: when an inner one ends, the outer one still
// allows waiting.
thread_local int short_waits_allowed = 0;

} // namespace

MainThreadScope::MainThreadScope() {
    main_thread.store(std::this_thread::get_id());
}

MainThreadScope::~MainThreadScope() {
    main_thread.store(std::thread::id{});
}

bool is_main_thread() {
    // Loaded once, so both comparisons see the same id even if the loop starts or ends meanwhile.
    const std::thread::id main = main_thread.load();
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

AllowShortWaitOnMainThread::AllowShortWaitOnMainThread() {
    ++short_waits_allowed;
}

AllowShortWaitOnMainThread::~AllowShortWaitOnMainThread() {
    --short_waits_allowed;
}

void report_wrong_thread(const char* expected, const char* file, int line, const char* function) {
    std::fprintf(stderr, "%s:%d: %s %s\n", file, line, function, expected);
    std::abort();
}

#ifndef NDEBUG
void check_may_block(const char* file, int line, const char* function) {
    // With no loop running the stored id is empty and equals no running thread's id, so the check
    // passes without a separate test.
    if (main_thread.load() == std::this_thread::get_id() && short_waits_allowed == 0)
        report_wrong_thread("blocks and must not run on the main thread", file, line, function);
}
#endif

} // namespace quillory::base
