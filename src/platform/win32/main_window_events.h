#pragma once

// What the main window and its web view tell the platform, on the main thread.

#include "base/result.h"
#include "platform/platform.h"

#include <functional>

namespace quillory::platform::win32 {

struct MainWindowEvents {
    std::function<void(PageCall)> page_call;
    // The window is about to go: what it owns (dialogs) must close first.
    std::function<void()> closing;
    // The web view ended for good; the window is destroyed next.
    std::function<void(base::Error)> failed;
};

} // namespace quillory::platform::win32
