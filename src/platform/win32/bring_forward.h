#pragma once

// Brings a top-level window forward: restored if minimised, then made the foreground window. Windows
// refuses the foreground to a process the user is not working with (another program has it, and gave
// no leave); the window's taskbar button then flashes until the user comes to it, so they still see
// that it asks for them. Main thread.

#include <windows.h>

namespace quillory::platform::win32 {

using TakeForeground = BOOL(WINAPI*)(HWND window);

// True when the window has the foreground, false when only its button flashes. Tests stand in for the
// system's refusal, which Wine never gives, through `take`.
bool bring_forward(HWND window, TakeForeground take = &SetForegroundWindow);

} // namespace quillory::platform::win32
