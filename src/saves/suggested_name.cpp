#include "saves/suggested_name.h"

#include "base/utf8.h"

namespace quillory_lib::saves {

namespace {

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
    auto points = base::utf8_decode(base::utf8_lossy(name));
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
        base::utf8_append(cleaned, points[i]);
    return cleaned;
}

} // namespace quillory_lib::saves
