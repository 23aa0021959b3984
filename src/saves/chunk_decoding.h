#pragma once

// Decoding a page chunk's Base64. Chunks are megabytes, and decoding on one thread is slower than the
// disk the bytes go to, so large chunks are decoded in parts on several threads at once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::saves {

// The decoded bytes in consecutive parts, or nothing unless the whole text is strict Base64 (exactly
// as base64_decode of the whole would judge it).
std::optional<std::vector<std::string>> decode_chunk(std::string_view text);

} // namespace quillory::saves
