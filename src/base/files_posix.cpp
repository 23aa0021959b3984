/*
 * Carries out the file operations with POSIX calls and hands system failures back as results.
 * Replacing a file safely takes an order of calls: write a new file, pass its descriptor to
 * sync_file, then call move_over, which syncs only the folder entry and not the contents.
 */
#include "base/files.h"

#include "base/os_error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::base {

Result<UniqueFd> open_file(const std::filesystem::path& path, FileMode mode, int permissions) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileMode::Read:
        flags |= O_RDONLY;
        break;
    case FileMode::Replace:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case FileMode::Append:
        flags |= O_WRONLY | O_APPEND;
        break;
    case FileMode::CreateNew:
        // O_EXCL makes the existence check and the creation one step, so two callers cannot both
        // make the file. The caller's permissions are overruled here.
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        permissions = 0600;
        break;
    }
    UniqueFd fd(::open(path.c_str(), flags, permissions));
    if (!fd.is_open())
        return os_error();
    return fd;
}

Result<void> sync_file(int fd) {
    if (::fsync(fd) != 0)
        return os_error();
    return {};
}

void sync_folder(const std::filesystem::path& folder) {
    // The parent path of a bare file name is empty and means the current folder.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.is_open())
        ::fsync(fd.get());
}

Result<void> move_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A rename works only within one file system; across two it fails and leaves both files alone.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return os_error();
    sync_folder(to.parent_path());
    return {};
}

Result<std::size_t> read_at(int fd, std::span<char> into, std::uint64_t offset) {
    for (;;) {
        ssize_t got = ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // A signal that interrupts the read before any data arrives is no failure, so the read
        // starts again.
        if (errno != EINTR)
            return os_error();
    }
}

std::optional<std::uint64_t> modified_milliseconds(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0)
        return std::nullopt;
    // 12 s and 345,678,901 ns give 12,345: the part below a millisecond is dropped.
    return static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 +
           static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 1000000;
}

} // namespace quillory::base
