#include "saves/suggested_name.h"

#include "saves/path_text.h"

#include <cstdint>
#include <vector>

namespace quillory_lib::saves {

namespace {

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
        std::uint8_t lead = byte(i);
        // lossy_text has made every sequence well-formed, so the lead byte tells the length.
        int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1f
                         : length == 3 ? lead & 0x0f
                                       : lead & 0x07;
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (byte(i + k) & 0x3f);
        points.push_back(point);
        i += length;
    }
    return points;
}

void append_utf8(std::string& text, char32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xc0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xe0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (point & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (point & 0x3f));
    }
}

bool is_replaced(char32_t point) {
    return point == '/' || point == ':' || point == '\\' || point <= 0x1f || (point >= 0x7f && point <= 0x9f);
}

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t point) {
    return (point >= 0x09 && point <= 0x0d) || point == 0x20 || point == 0x85 || point == 0xa0 ||
           point == 0x1680 || (point >= 0x2000 && point <= 0x200a) || point == 0x2028 || point == 0x2029 ||
           point == 0x202f || point == 0x205f || point == 0x3000;
}

} // namespace

std::string clean_suggested_name(std::string_view name) {
    auto points = code_points(lossy_text(name));
    if (points.size() > suggested_name_characters)
        points.resize(suggested_name_characters);
    for (auto& point : points) {
        if (is_replaced(point))
            point = ' ';
    }
    std::size_t begin = 0, end = points.size();
    while (begin < end && is_white_space(points[begin]))
        ++begin;
    while (end > begin && is_white_space(points[end - 1]))
        --end;
    std::string cleaned;
    for (std::size_t i = begin; i < end; ++i)
        append_utf8(cleaned, points[i]);
    return cleaned;
}

} // namespace quillory_lib::saves
