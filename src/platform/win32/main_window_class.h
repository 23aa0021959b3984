#pragma once

// The class of the main window, by which a later start finds the running copy's window.

namespace quillory::platform::win32 {

inline constexpr wchar_t main_window_class[] = L"QuilloryMainWindow";

} // namespace quillory::platform::win32
