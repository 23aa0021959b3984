#pragma once

// Which navigations of the main window's web view go ahead. The Figma sign-in page belongs in the
// user's browser, so it is handed off there; everything else loads in the window.

#include <string_view>

namespace quillory::shell {

enum class NavigationDecision { Allow, HandOffToBrowser };

// https, the Figma web host exactly, and the path exactly "/oauth" (any query or fragment may follow).
NavigationDecision decide_navigation(std::string_view url, std::string_view figma_host);

} // namespace quillory::shell
