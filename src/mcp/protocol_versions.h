#pragma once

// The MCP revisions the bridge speaks: the four chosen by the initialize handshake, and the stateless
// revision whose requests each name their version in params._meta.

#include <array>
#include <string_view>

namespace quillory::mcp {

inline constexpr std::string_view stateless_version = "2026-07-28";

// Newest first; initialize answers the first when asked for a version not in the list.
inline constexpr std::array<std::string_view, 4> handshake_versions = {"2025-11-25", "2025-06-18",
                                                                       "2025-03-26", "2024-11-05"};

// Every version spoken, newest first, as server/discover and an unsupported version's error list them.
inline constexpr std::array<std::string_view, 5> spoken_versions = {
    stateless_version, handshake_versions[0], handshake_versions[1], handshake_versions[2],
    handshake_versions[3]};

constexpr bool is_spoken_version(std::string_view version) {
    for (std::string_view spoken : spoken_versions) {
        if (spoken == version)
            return true;
    }
    return false;
}

} // namespace quillory::mcp
