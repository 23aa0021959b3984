#pragma once

// A known folder of Windows by its id (FOLDERID_Downloads and the like), when the system knows it.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>

namespace quillory::base {

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id);

} // namespace quillory::base
