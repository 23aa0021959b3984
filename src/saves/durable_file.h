#pragma once

// Replacing a file so that a crash or a power loss leaves either its old or its new content, never a
// torn or empty file: the new content goes to a temporary file in the same folder, which is flushed to
// disk, renamed over the target, and then the folder is flushed so the rename itself is on disk (on
// Windows the move is written through instead).
// Not guaranteed: which of the two contents survives a crash right around the rename, and, when the
// folder cannot be flushed, that the rename outlives a power loss (the old content then comes back).

#include "base/result.h"
#include "base/unique_fd.h"

#include <filesystem>
#include <string_view>

namespace quillory::saves {

// Flushes the fully written temporary file to disk, closes it and moves it over the target (see
// base::move_over). On failure the temporary file is removed.
base::Result<void> finish_replacement(base::UniqueFd file, const std::filesystem::path& temporary,
                                      const std::filesystem::path& target);

// The whole new content of the file, replaced as above. The temporary file is removed on failure.
base::Result<void> replace_file(const std::filesystem::path& path, std::string_view content);

} // namespace quillory::saves
