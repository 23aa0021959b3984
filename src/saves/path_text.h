#pragma once

// File-system paths are bytes; the page and "save-places.json" get them as text, with every byte
// sequence that is not UTF-8 shown as U+FFFD.

#include <filesystem>
#include <string>

namespace quillory::saves {

// The path's last component as text; empty when it has none (a root, or one that ends in "..").
std::string file_name_text(const std::filesystem::path& path);

} // namespace quillory::saves
