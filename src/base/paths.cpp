/*
 * Goes through char8_t text, which std::filesystem takes as UTF-8 on each platform, and back from
 * the path's native form.
 */
#include "base/paths.h"

#ifdef _WIN32
#include "base/text_win32.h"
#endif

namespace quillory::base {

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8_from_wide(path.native());
#else
    return path.native();
#endif
}

} // namespace quillory::base
