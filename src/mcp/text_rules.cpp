/*
 * Trims white space by whole code points and compares text by ASCII case. The trims return views
 * into the caller's text, so that text must outlive them, and they need valid UTF-8 because they
 * decode each character they test.
 */
#include "mcp/text_rules.h"

#include "base/utf8.h"
#include "base/white_space.h"

#include <cstdint>

namespace quillory::mcp {

namespace {

bool is_continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string_view trim_end(std::string_view text) {
    // Walk back to the start of each code point, then test it.
    while (!text.empty()) {
        // For a final U+3000, bytes E3 80 80, start steps back twice and the three bytes are
        // removed together.
        std::size_t start = text.size() - 1;
        while (start > 0 && is_continuation(static_cast<std::uint8_t>(text[start])))
            --start;
        char32_t code_point = 0;
        base::utf8_next(text.substr(start), code_point);
        if (!base::is_white_space(code_point))
            break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    text = trim_end(text);
    while (!text.empty()) {
        char32_t code_point = 0;
        const std::size_t length = base::utf8_next(text, code_point);
        if (!base::is_white_space(code_point))
            break;
        text.remove_prefix(length);
    }
    return text;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes outside A to Z stay as they are, so the locale has no influence.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace quillory::mcp
