#pragma once

// Strict standard Base64 (RFC 4648): the standard alphabet, "=" padding required, no white space, and
// no stray bits in the last group, so every text has exactly one meaning.

#include <optional>
#include <string>
#include <string_view>

namespace quillory_lib::base {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or nothing when the text is not strict Base64.
std::optional<std::string> base64_decode(std::string_view text);

} // namespace quillory_lib::base
