/*
 * Gives the save tests a folder that lives as long as its object, and two helpers that move whole
 * files in and out byte for byte.
 */
#pragma once

// A fresh folder for one test, removed with everything in it afterwards.

#include "base/random_id.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace quillory::test_support {

class TempFolder {
  public:
    TempFolder() {
        // The random part keeps tests that run at the same time apart.
        m_path = std::filesystem::temp_directory_path() / ("quillory-saves-" + base::random_id().value());
        std::filesystem::create_directory(m_path);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw, which a destructor must not do.
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is closed and flushed before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace quillory::test_support
