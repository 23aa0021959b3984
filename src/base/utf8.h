#pragma once

// UTF-8 to code points and back, by the Unicode table of well-formed byte sequences.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::base {

// The length of the well-formed sequence at the start of bytes, with its code point; 0 when there is
// none (truncated, overlong, a surrogate or beyond U+10FFFF) or bytes is empty.
std::size_t utf8_next(std::string_view bytes, char32_t& code_point);

// Each byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string utf8_decode(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD (the practice
// the Unicode Standard recommends).
std::string utf8_lossy(std::string_view bytes);

void utf8_append(std::string& out, char32_t code_point);
std::string utf8_encode(std::u32string_view code_points);

} // namespace quillory::base
