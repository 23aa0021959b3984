#include "base/utf8.h"

#include <cstdint>

namespace quillory_lib::base {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// The length of the valid sequence at the start of bytes and its code point, or 0 when it is invalid
// (truncated, overlong, a surrogate or beyond U+10FFFF).
std::size_t read_sequence(std::string_view bytes, char32_t& code_point) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code_point = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if ((byte & 0xC0) != 0x80)
            return 0;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::u32string utf8_decode(std::string_view bytes) {
    std::u32string result;
    result.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t code_point = 0;
        const std::size_t length = read_sequence(bytes, code_point);
        result.push_back(length == 0 ? replacement_character : code_point);
        bytes.remove_prefix(length == 0 ? 1 : length);
    }
    return result;
}

void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        char32_t code_point = 0;
        const std::size_t length = read_sequence(bytes, code_point);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string utf8_encode(std::u32string_view code_points) {
    std::string result;
    result.reserve(code_points.size());
    for (char32_t c : code_points)
        utf8_append(result, c);
    return result;
}

} // namespace quillory_lib::base
