#include "platform/win32/missing_runtime_notice.h"

#include <windows.h>

namespace quillory::platform::win32 {

void show_missing_runtime_notice() {
    // A per-user runtime is invisible to other accounts, which surprises whoever installed it once.
    MessageBoxW(nullptr,
                L"Quillory cannot start: the Microsoft Edge WebView2 Runtime is missing.\n\n"
                L"Please install the WebView2 Runtime, then start Quillory again.\n\n"
                L"An installation made for another user account on this computer is not available to "
                L"this one.",
                L"Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace quillory::platform::win32
