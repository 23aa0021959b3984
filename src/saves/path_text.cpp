#include "saves/path_text.h"

#include <cstdint>

namespace quillory_lib::saves {

namespace {

constexpr std::string_view replacement = "\xef\xbf\xbd";

// The length of the well-formed sequence at the start of the bytes, or of its longest ill-formed
// prefix as a negative number (at least one byte), following the Unicode table of well-formed UTF-8.
int sequence_length(std::string_view bytes) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    int length;
    std::uint8_t low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size())
            return -i;
        std::uint8_t next = byte(i);
        bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xbf;
        if (!fits)
            return -i;
    }
    return length;
}

} // namespace

std::string lossy_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        int length = sequence_length(bytes);
        if (length > 0) {
            text.append(bytes.substr(0, length));
        } else {
            text.append(replacement);
            length = -length;
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string file_name_text(const std::filesystem::path& path) {
    // std::filesystem gives "" as the name of "/a/b/"; the component before the slash is meant.
    std::filesystem::path last;
    for (const auto& component : path.relative_path()) {
        if (!component.empty() && component != ".")
            last = component;
    }
    if (last.empty() || last == "..")
        return {};
    return lossy_text(last.native());
}

} // namespace quillory_lib::saves
