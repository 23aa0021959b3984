#pragma once

// Files the engine made in a job folder, read back by the page in Base64 chunks.

#include "base/result.h"
#include "config/commands.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::clip {

inline constexpr std::size_t read_chunk_size = config::clip_read_chunk_size;

// The Base64 of up to read_chunk_size bytes from offset ("" at or past the end). Only regular files
// named by plain components that stay inside the job folder once links are resolved can be read.
base::Result<std::string> read_chunk(std::string_view job, std::string_view file, std::uint64_t offset);

} // namespace quillory::clip
