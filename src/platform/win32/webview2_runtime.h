#pragma once

// Finds an installed WebView2 runtime the way Microsoft documents it: the "pv" version value of the
// runtime's EdgeUpdate client key, per machine first, then per user. A version of 0.0.0.0 (or none)
// means not installed. The version's folder, under the install root of the same scope, must then hold
// the browser library that loading will need, so a key left behind by an uninstall finds nothing.

#include <filesystem>
#include <optional>
#include <string>

namespace quillory_lib::platform {

// How the runtime was found, as its entry point wants to be told: the installed (evergreen) runtime,
// or a fixed-version folder named by the WEBVIEW2_BROWSER_EXECUTABLE_FOLDER variable.
enum class WebView2RuntimeKind { installed = 0, fixed_version = 1 };

struct WebView2Runtime {
    WebView2RuntimeKind kind = WebView2RuntimeKind::installed;
    std::wstring version;          // as "pv" gives it, say "131.0.2903.70"
    std::filesystem::path folder;  // the version's folder
    std::filesystem::path library; // its EBWebView\x64\EmbeddedBrowserWebView.dll
};

// Any thread.
std::optional<WebView2Runtime> find_webview2_runtime();

} // namespace quillory_lib::platform
