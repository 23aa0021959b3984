#pragma once

// Punycode (RFC 3492), the encoding of a Unicode label in the letters, digits and hyphens of DNS.
// Neither adds nor removes the "xn--" prefix.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::url::punycode {

// Coding takes time in the square of a text's length. DNS carries labels of 63 octets at most, so
// refusing longer texts than this loses no real name and keeps a hostile page from stalling the parser.
constexpr std::size_t max_length = 1000;

// Nothing when the text is longer than max_length characters or no Punycode: a non-ASCII basic part,
// an invalid digit, a truncated number, an overflow, or a code point that is no Unicode scalar value.
std::optional<std::u32string> decode(std::string_view text);
// Nothing when the text is longer than max_length code points, or when a count overflows.
std::optional<std::string> encode(std::u32string_view text);

} // namespace quillory::url::punycode
