#pragma once

// The per-user folders the features work in. Each may be unknown (no home folder, say); callers
// decide what that means for them.

#include <filesystem>
#include <optional>

namespace quillory::base {

// $HOME; on Windows the user's profile folder.
std::optional<std::filesystem::path> home_folder();

// $XDG_DATA_HOME (or ~/.local/share) joined with the application identifier; on Windows the roaming
// application data folder joined with it.
std::optional<std::filesystem::path> app_data_folder();

// XDG_DOWNLOAD_DIR from the user's user-dirs.dirs, else ~/Downloads; on Windows the Downloads known
// folder. Only when it is a folder.
std::optional<std::filesystem::path> downloads_folder();

} // namespace quillory::base
