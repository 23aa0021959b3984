#pragma once

// The files of a download: the pack, written by appending whole pieces and flushed to disk once, and
// the piece that curl fetched, read whole. Errors carry the system's own text.

#include "base/result.h"
#include "base/unique_fd.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace quillory::tools {

class PackFile {
  public:
    // Creates the file empty, truncating one that exists.
    static base::Result<PackFile> create(const std::filesystem::path& path);

    base::Result<void> append(std::string_view bytes);
    // Flushes everything appended to the disk.
    base::Result<void> sync();

  private:
    explicit PackFile(base::UniqueFd fd) : m_fd(std::move(fd)) {}

    base::UniqueFd m_fd;
};

base::Result<std::string> read_whole_file(const std::filesystem::path& path);

} // namespace quillory::tools
