/*
 * Tests single code points by plain comparison, independent of the locale, so values of 0x80 and
 * above match none of the tests.
 */
#pragma once

// The character classes the URL Standard names.

#include <string>
#include <string_view>

namespace quillory::url::url_code_points {

inline bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
inline bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool is_ascii_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_alphanumeric(char32_t c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
// Anything but A to Z comes back unchanged, an end marker such as 0xFFFFFFFF included.
inline char32_t ascii_lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
inline bool is_c0_control(char32_t c) {
    return c <= 0x1F;
}

bool is_forbidden_host_code_point(char32_t c);
bool is_forbidden_domain_code_point(char32_t c);

} // namespace quillory::url::url_code_points
