#pragma once

// Punycode (RFC 3492), the encoding of a Unicode label in the letters, digits and hyphens of DNS.
// Neither adds nor removes the "xn--" prefix.

#include <optional>
#include <string>
#include <string_view>

namespace quillory::url::punycode {

// Nothing when the text is no Punycode: a non-ASCII basic part, an invalid digit, a truncated number, an
// overflow, or a code point that is no Unicode scalar value.
std::optional<std::u32string> decode(std::string_view text);
// Nothing only when a count overflows, which takes a label far beyond anything DNS could carry.
std::optional<std::string> encode(std::u32string_view text);

} // namespace quillory::url::punycode
