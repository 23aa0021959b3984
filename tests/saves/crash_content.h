#pragma once

// The contents the crash writer saves, one per version, each telling its own version in its first
// line, so a reader can tell a complete version from a torn one.

#include <cstdint>
#include <optional>
#include <string>

namespace quillory::test_support {

inline constexpr std::size_t crash_chunks = 4;

inline std::string crash_content(std::uint64_t version) {
    std::string content = "version " + std::to_string(version) + "\n";
    std::size_t size = 3 * 65536 + version % 1000;
    for (std::size_t i = content.size(); i < size; ++i)
        content += static_cast<char>('a' + (i * 7 + version) % 26);
    return content;
}

// The version of a complete content, or nothing for anything else.
inline std::optional<std::uint64_t> crash_version(const std::string& content) {
    if (content.rfind("version ", 0) != 0)
        return std::nullopt;
    auto version = std::stoull(content.substr(8, content.find('\n') - 8));
    if (content != crash_content(version))
        return std::nullopt;
    return version;
}

} // namespace quillory::test_support
