#pragma once

// The main window: its address, user agent and the rules for navigations and downloads.

#include "base/result.h"
#include "platform/platform.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillory_lib {

inline constexpr std::string_view user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    "Safari/537.36 Edg/131.0.0.0 QuilloryWin/0.7";

// Main thread; once, from the setup step.
base::Result<void> create_main_window(platform::Platform& platform,
                                      std::optional<std::filesystem::path> downloads_folder);

} // namespace quillory_lib
