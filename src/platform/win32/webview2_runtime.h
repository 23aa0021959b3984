#pragma once

// Finds the WebView2 runtime to load, in this order: a fixed-version folder named by the
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER variable (a relative one in the program's folder, and never one in
// an Edge browser's own Application folder); then the installed runtime, per machine first, then per
// user; then, the same way, the runtime of an installed Beta, Dev or Canary channel of Edge, in that
// order. An installed runtime is one whose EdgeUpdate client has a "pv" version value other than
// 0.0.0.0, as Microsoft documents; its folder is the one the updater records in the EBWebView value of
// the client's state. Wherever it is found, the folder must hold the browser library that loading will
// need, so a value left behind by an uninstall finds nothing and the search goes on.

#include <filesystem>
#include <optional>
#include <string>

namespace quillory::platform::win32 {

// How the runtime was found, as its entry point wants to be told: the installed (evergreen) runtime,
// or a fixed-version folder named by the WEBVIEW2_BROWSER_EXECUTABLE_FOLDER variable.
enum class WebView2RuntimeKind { installed = 0, fixed_version = 1 };

struct WebView2Runtime {
    WebView2RuntimeKind kind = WebView2RuntimeKind::installed;
    std::wstring version;          // the version folder's name, say "131.0.2903.70"; empty for a fixed one
    std::filesystem::path folder;  // the version's folder, or the fixed-version folder
    std::filesystem::path library; // its EBWebView\x64\EmbeddedBrowserWebView.dll
};

// Any thread.
std::optional<WebView2Runtime> find_webview2_runtime();

} // namespace quillory::platform::win32
