#pragma once

// What the fault tests look at: a command's error text, and what a folder holds.

#include "platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quillory::fault_test {

// The system's own texts for a full and for a read-only file system.
inline constexpr const char* disk_full = "No space left on device";
inline constexpr const char* read_only = "Read-only file system";

inline std::string error_of(const platform::Answer& answer) {
    return answer.ok() ? "(no error)" : answer.error().text;
}

// The names in the folder, sorted, without the filler of a full disk.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != ".filler")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quillory::fault_test
