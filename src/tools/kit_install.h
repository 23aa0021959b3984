#pragma once

// Putting an unpacked kit in place. Only one kit is kept: older "clipping-*" folders go.

#include "base/result.h"

#include <filesystem>

namespace quillory::tools {

// Replaces the tool kit folder by the unpacked folder, then removes older kits.
base::Result<void> install_kit(const std::filesystem::path& unpacked,
                               const std::filesystem::path& tools_folder);

// Deletes every folder in the tools folder whose name is valid UTF-8, begins with "clipping-" and is not
// the kit's own. Plain files and links stay, and nothing here fails.
void remove_older_kits(const std::filesystem::path& tools_folder);

} // namespace quillory::tools
