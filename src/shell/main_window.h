#pragma once

// The main window: its address, user agent and the rules for navigations and downloads.

#include "base/result.h"
#include "config/product.h"
#include "platform/platform.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillory::shell {

inline constexpr std::string_view user_agent = config::user_agent;

// Main thread; once, from the setup step.
base::Result<void> create_main_window(platform::Platform& platform,
                                      std::optional<std::filesystem::path> downloads_folder);

} // namespace quillory::shell
