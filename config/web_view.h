#pragma once

// Start arguments of the web view on Windows (WebView2): no mini menus for selected text and PDFs, no
// SmartScreen checks, and media that plays without a user gesture. WebKitGTK has no such arguments; its
// backend sets the matching autoplay policy itself.

#include <string_view>

namespace quillory::config {

inline constexpr std::string_view webview2_start_arguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

} // namespace quillory::config
