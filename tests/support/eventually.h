#pragma once

// Waiting for what a test can observe (a file, a count, a closed port), never for a fixed time.

#include <chrono>
#include <thread>

namespace quillory::test_support {

// Whether the condition comes to hold within the bound, looking again every 10 ms. A minute unless
// told: a busy machine may take its time, and a condition that holds ends the wait at once.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = std::chrono::minutes(1)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace quillory::test_support
