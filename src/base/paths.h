#pragma once

// Paths made from and turned into UTF-8 text, the encoding of every path the program handles as text
// (the page's, the JSON files', the child processes' arguments). A path built from a plain std::string
// would take the bytes in the system's narrow encoding instead, which on Windows is not UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillory::base {

std::filesystem::path path_from_utf8(std::string_view text);

// On Linux the path's bytes as they are, which need not be UTF-8; on Windows its UTF-16 as UTF-8, an
// unpaired surrogate becoming U+FFFD.
std::string path_to_utf8(const std::filesystem::path& path);

} // namespace quillory::base
