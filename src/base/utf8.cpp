/*
 * Converts between UTF-8 bytes and code points, and checks or repairs byte text. The reading
 * functions rest on one classifier, which gives a positive length for a well-formed sequence and a
 * negative one for an ill-formed prefix. Decoding steps over bad input one byte at a time, while
 * the lossy copy skips the whole ill-formed prefix, so the two can yield different numbers of
 * replacement characters. Both the lossy copy and the encoder write code points through the same
 * append function.
 */
#include "base/utf8.h"

#include <cstdint>

namespace quillory::base {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// The length of the well-formed sequence at the start of bytes, or of its longest ill-formed prefix as
// a negative number (at least one byte). The allowed range of the second byte keeps out overlong forms,
// surrogates and code points beyond U+10FFFF.
int sequence_length(std::string_view bytes) {
    // The first byte is read unchecked, so bytes must not be empty; the callers test for that
    // first.
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80)
        return 1;
    int length;
    // These bounds apply to the second byte only. E0 A0 80 is U+0800, the smallest value that
    // needs three bytes, so E0 9F 80 is overlong and fails at its second byte.
    std::uint8_t low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong forms of values below 0x80, so they end in the last
    // branch with the stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // Here i bytes have been accepted: E2 82 at the end of the text gives -2, while E2 41
        // gives -1 below and leaves the 41 to be read as a sequence of its own.
        if (static_cast<std::size_t>(i) >= bytes.size())
            return -i;
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits)
            return -i;
    }
    return length;
}

// The code point of a well-formed sequence of the given length.
char32_t code_point_of(std::string_view bytes, int length) {
    // Indexed by length, so entry 0 is unused. For E2 82 AC the lead leaves 2, the next byte makes
    // it 0x82 and the last one 0x20AC.
    constexpr std::uint8_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code_point = static_cast<std::uint8_t>(bytes[0]) & lead_bits[length];
    for (int i = 1; i < length; ++i)
        code_point = (code_point << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
    return code_point;
}

} // namespace

std::size_t utf8_next(std::string_view bytes, char32_t& code_point) {
    if (bytes.empty())
        return 0;
    const int length = sequence_length(bytes);
    // code_point keeps its old value on failure, so callers must look at the returned length
    // first.
    if (length < 0)
        return 0;
    code_point = code_point_of(bytes, length);
    return static_cast<std::size_t>(length);
}

std::u32string utf8_decode(std::string_view bytes) {
    std::u32string result;
    result.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t code_point = 0;
        const std::size_t length = utf8_next(bytes, code_point);
        result.push_back(length == 0 ? replacement_character : code_point);
        // E2 82 41 becomes two U+FFFD and an A here, but one U+FFFD and an A in utf8_lossy.
        bytes.remove_prefix(length == 0 ? 1 : length);
    }
    return result;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const int length = sequence_length(bytes);
        if (length < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        int length = sequence_length(bytes);
        if (length > 0) {
            text.append(bytes.substr(0, static_cast<std::size_t>(length)));
        } else {
            utf8_append(text, replacement_character);
            length = -length;
        }
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return text;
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

std::string utf8_encode(std::u32string_view code_points) {
    std::string result;
    // A lower bound only, since code points from 0x80 up take two to four bytes and the string
    // then grows.
    result.reserve(code_points.size());
    for (char32_t c : code_points)
        utf8_append(result, c);
    return result;
}

} // namespace quillory::base
