#pragma once

// Files by path, the way the features keep them: opened as descriptors that child processes do not
// inherit, flushed to disk, put over another file in one step, read at an offset.

#include "base/result.h"
#include "base/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quillory::base {

enum class FileMode {
    Read,
    Replace,   // write from empty, made when missing
    Append,    // write at the end of a file that exists
    CreateNew, // write, failing when the file exists; readable by its owner only
};

// Permissions of a made file before the umask; Windows keeps none.
Result<UniqueFd> open_file(const std::filesystem::path& path, FileMode mode, int permissions = 0644);

// Flushes what was written through the descriptor to the disk.
Result<void> sync_file(int fd);

// Flushes a folder's entries to disk; best effort, since a failure here cannot be undone.
void sync_folder(const std::filesystem::path& folder);

// Puts the file in the target's place in one step, replacing any file there; the move itself reaches
// the disk before this returns where the system offers that (on Linux the folder is synced after).
Result<void> move_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Up to into.size() bytes from the offset, without moving the descriptor's position; 0 at the end.
Result<std::size_t> read_at(int fd, std::span<char> into, std::uint64_t offset);

// The last modification time in milliseconds since 1970; nothing for a missing file or a time before.
std::optional<std::uint64_t> modified_milliseconds(const std::filesystem::path& path);

} // namespace quillory::base
