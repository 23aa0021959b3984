#pragma once

// Where Clipping keeps its files under the user's home folder. The engine computes the same folders
// by itself, so these names are shared with it.

#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace quillory::clip {

// "Library/Caches/Quillory/clipping" under the home folder.
base::Result<std::filesystem::path> clipping_cache();

// The job's folder in the clipping cache; "unknown job" for a job id the engine would refuse.
base::Result<std::filesystem::path> job_folder(std::string_view job);

// Where clip_put assembles a video sent by the page.
base::Result<std::filesystem::path> upload_file(std::string_view job);

// "Movies/Quillory Clips" under the home folder, where finished clips are saved by default.
base::Result<std::filesystem::path> clips_folder();

// Whether the canonical path lies below the canonical folder (the folder itself does not count).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace quillory::clip
