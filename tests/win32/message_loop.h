#pragma once

// For tests that stand in for the program's main thread: runs the calling thread's message loop until
// the condition holds, or fails after a generous while.

#include <windows.h>

#include <chrono>
#include <functional>

namespace test_support {

inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::steady_clock::duration timeout = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Wakes for a message or after a short while, to look at the condition again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

} // namespace test_support
