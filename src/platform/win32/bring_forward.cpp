#include "platform/win32/bring_forward.h"

namespace quillory::platform::win32 {

bool bring_forward(HWND window, TakeForeground take) {
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    if (take(window) && GetForegroundWindow() == window)
        return true;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    // The caption and the button, until the window comes to the foreground.
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
    return false;
}

} // namespace quillory::platform::win32
