#pragma once

// Whether the downloaded tool kit is there: Clipping hands its folder to the engine, and the tool kit
// commands report it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillory::tools {

// "tools" in the application data folder: the kit, older kits and the download folder.
std::filesystem::path tools_folder(const std::filesystem::path& app_data_folder);

// The kit's folder in the tools folder; older kits are other "clipping-" folders, and the pack's
// pieces are named after it.
inline constexpr std::string_view tool_kit_name = "clipping-2";

// tool_kit_name in the tools folder.
std::filesystem::path tool_kit_folder(const std::filesystem::path& app_data_folder);

// The folder, when speech/whisper-cli, bin/ffmpeg and python/bin/python3 all exist in it as regular files.
std::optional<std::filesystem::path> complete_tool_kit(const std::filesystem::path& folder);

} // namespace quillory::tools
