#pragma once

// What the user is told when no WebView2 runtime is installed: the program cannot show its window
// without one.

#include <string_view>

namespace quillory::platform::win32 {

// The setup step's error, for standard error.
inline constexpr std::string_view missing_runtime_error = "the WebView2 runtime is not installed";

// Main thread. Shows the message box titled "Error" and returns when the user has closed it.
void show_missing_runtime_notice();

} // namespace quillory::platform::win32
