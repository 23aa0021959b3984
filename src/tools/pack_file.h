#pragma once

// The files of a download: the pack, written by appending whole pieces and flushed to disk once, and
// the piece that curl fetched, read whole. Errors carry the system's own text.

#include "base/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillory_lib::tools {

class PackFile {
  public:
    // Creates the file empty, truncating one that exists.
    static base::Result<PackFile> create(const std::filesystem::path& path);

    PackFile(PackFile&& other) noexcept;
    PackFile& operator=(PackFile&&) = delete;
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;
    ~PackFile();

    base::Result<void> append(std::string_view bytes);
    // Flushes everything appended to the disk.
    base::Result<void> sync();

  private:
    explicit PackFile(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

base::Result<std::string> read_whole_file(const std::filesystem::path& path);

} // namespace quillory_lib::tools
