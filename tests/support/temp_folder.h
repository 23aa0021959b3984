#pragma once

// A fresh folder for one test, removed with everything in it when it goes.

#include "base/random_id.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace quillory::test_support {

class TempFolder {
  public:
    // "quillory-NAME-" and a random id in the system's folder for temporary files: a run of the same
    // test beside this one gets a folder of its own, and one left behind says which test it was.
    explicit TempFolder(const std::string& name = "test")
        : m_path(std::filesystem::temp_directory_path() /
                 ("quillory-" + name + "-" + base::random_id().value())) {
        std::filesystem::create_directory(m_path);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

} // namespace quillory::test_support
