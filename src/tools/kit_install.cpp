#include "tools/kit_install.h"

#include "base/os_error.h"

#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quillory_lib::tools {

namespace {

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t code;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xc2 && byte <= 0xdf) {
            length = 2;
            code = byte & 0x1f;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            length = 3;
            code = byte & 0x0f;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10ffff)) ||
            (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

} // namespace

base::Result<void> install_kit(const fs::path& unpacked, const fs::path& tools_folder) {
    auto kit = tools_folder / "clipping-2";
    std::error_code error;
    fs::remove_all(kit, error);
    fs::rename(unpacked, kit, error);
    if (error)
        return base::os_error(error.value());
    remove_older_kits(tools_folder);
    return {};
}

void remove_older_kits(const fs::path& tools_folder) {
    std::error_code error;
    std::vector<fs::path> older;
    for (fs::directory_iterator entry(tools_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (!is_valid_utf8(name) || !name.starts_with("clipping-") || name == "clipping-2")
            continue;
        std::error_code status_error;
        if (entry->symlink_status(status_error).type() == fs::file_type::directory)
            older.push_back(entry->path());
    }
    for (const auto& folder : older)
        fs::remove_all(folder, error);
}

} // namespace quillory_lib::tools
