/*
 * Cleans the name as code points, so the length limit never splits a character. Replacing comes
 * before trimming, so "/a:b/" becomes " a b " and then "a b". Cutting comes first, so the result
 * may be shorter than the limit, or empty when only white space remains.
 */
#include "saves/suggested_name.h"

#include "base/utf8.h"
#include "base/white_space.h"

namespace quillory::saves {

namespace {

bool is_replaced(char32_t point) {
    return point == '/' || point == ':' || point == '\\' || point <= 0x1f || (point >= 0x7f && point <= 0x9f);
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
    while (begin < end && base::is_white_space(points[begin]))
        ++begin;
    while (end > begin && base::is_white_space(points[end - 1]))
        --end;
    std::string cleaned;
    for (std::size_t i = begin; i < end; ++i)
        base::utf8_append(cleaned, points[i]);
    return cleaned;
}

} // namespace quillory::saves
