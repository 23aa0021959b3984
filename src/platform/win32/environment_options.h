#pragma once

// The options the program hands to WebView2 when it creates the environment: the browser's start
// arguments, and the interface version the program's declarations come from. Only the first options
// interface is implemented; the runtime is told E_NOINTERFACE for the newer ones and keeps their
// defaults.

#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"

#include <string_view>

namespace quillory::platform::win32 {

// The runtime version of the SDK whose interface tables the declarations follow, as Microsoft's own
// options object reports it.
inline constexpr std::wstring_view target_browser_version = L"138.0.3351.48";

// A new object with one reference, owned by the caller.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options();

} // namespace quillory::platform::win32
