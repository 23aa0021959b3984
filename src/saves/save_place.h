#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace quillory::saves {

// A target file the user chose in the save dialog, remembered under a random save id.
struct SavePlace {
    std::filesystem::path path;
    // The target's modification time in milliseconds since 1970, read right after the last completed
    // write; 0 when it was never written or the time could not be read.
    std::uint64_t wrote = 0;
    // When it was picked, in milliseconds since 1970.
    std::uint64_t at = 0;

    bool operator==(const SavePlace&) const = default;
};

// Save id to place, in byte order of the ids.
using SavePlaces = std::map<std::string, SavePlace>;

} // namespace quillory::saves
