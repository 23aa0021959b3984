#pragma once

#include <string_view>

namespace quillory::config {

// The label of the one window: the capability grants the commands to it, and every feature that
// reaches the page looks the window up by it.
inline constexpr std::string_view main_window_label = "main";

} // namespace quillory::config
