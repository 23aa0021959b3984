#pragma once

// Strict standard Base64 (RFC 4648): the standard alphabet, "=" padding required, no white space, and
// no stray bits in the last group, so every text has exactly one meaning.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::base {

std::string base64_encode(std::string_view bytes);

// The length of the text for that many bytes.
constexpr std::size_t base64_encoded_size(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}

// Writes the text to out, which has room for base64_encoded_size(bytes.size()) characters, so that a
// caller can encode a long input piece by piece (each piece but the last a multiple of 3 bytes).
void base64_encode_to(std::string_view bytes, char* out);

// The decoded bytes, or nothing when the text is not strict Base64.
std::optional<std::string> base64_decode(std::string_view text);

} // namespace quillory::base
