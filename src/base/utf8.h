#pragma once

// UTF-8 to code points and back.

#include <string>
#include <string_view>

namespace quillory_lib::base {

// Each byte that does not start a valid sequence (truncated, overlong, a surrogate or beyond
// U+10FFFF) becomes U+FFFD.
std::u32string utf8_decode(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

void utf8_append(std::string& out, char32_t code_point);
std::string utf8_encode(std::u32string_view code_points);

} // namespace quillory_lib::base
