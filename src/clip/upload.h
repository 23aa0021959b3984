#pragma once

// A video held by the page, sent in Base64 chunks into its job folder as "upload.mp4".

#include "base/result.h"

#include <cstdint>
#include <string_view>

namespace quillory::clip {

// The largest upload file.
inline constexpr std::uint64_t max_upload_size = 4294967296; // 4 GiB

// The first chunk starts the file over; later ones append to it, which must exist. A chunk that would
// take the file past the limit is refused with nothing written.
base::Result<void> put_chunk(std::string_view job, std::string_view data, bool first);

} // namespace quillory::clip
