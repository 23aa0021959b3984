/*
 * Carries out the same file operations through the C runtime's descriptors and the Windows API.
 * Descriptors are turned into their system handles wherever flushing or reading needs one, and
 * stay owned by the caller. Opening reports failures through os_error, while the direct Windows
 * calls report theirs through windows_error.
 */
#include "base/files.h"

#include "base/os_error.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace quillory::base {

namespace {

// Milliseconds from 1601, where FILETIME counts from, to 1970.
constexpr std::uint64_t windows_epoch_to_unix_ms = 11'644'473'600'000;

} // namespace

// The permissions argument has no name because it is not used.
Result<UniqueFd> open_file(const std::filesystem::path& path, FileMode mode, int) {
    // Binary mode stops the runtime from translating line ends and from taking Ctrl-Z as the end
    // of a file.
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (mode) {
    case FileMode::Read:
        flags |= _O_RDONLY;
        break;
    case FileMode::Replace:
        flags |= _O_WRONLY | _O_CREAT | _O_TRUNC;
        break;
    case FileMode::Append:
        flags |= _O_WRONLY | _O_APPEND;
        break;
    case FileMode::CreateNew:
        flags |= _O_WRONLY | _O_CREAT | _O_EXCL;
        break;
    }
    UniqueFd fd(::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE));
    if (!fd.is_open())
        return os_error();
    return fd;
}

Result<void> sync_file(int fd) {
    // Windows flushes only through a handle with write access, so a descriptor opened with
    // FileMode::Read gets an error here.
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))))
        return windows_error();
    return {};
}

void sync_folder(const std::filesystem::path& folder) {
    // A folder opens only with backup semantics, and flushes only when opened for writing.
    HANDLE handle = ::CreateFileW(folder.empty() ? L"." : folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
}

Result<void> move_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Write-through makes the call wait for the move to reach the disk, so no folder sync follows.
    // Copying is not allowed, so a move to another volume fails.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return windows_error();
    return {};
}

Result<std::size_t> read_at(int fd, std::span<char> into, std::uint64_t offset) {
    // A read at an offset leaves a synchronous handle's position after what it read, so it goes through
    // a handle of its own to the same file: the descriptor's position stays, whatever other threads
    // read through it meanwhile.
    HANDLE own = ::ReOpenFile(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (own == INVALID_HANDLE_VALUE)
        return windows_error();
    OVERLAPPED at{};
    // The offset travels as two 32-bit halves: 0x100000002 becomes 2 in Offset and 1 in
    // OffsetHigh.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // One ReadFile call takes a 32-bit count, so a larger buffer is filled only in part and the
    // caller must go by the returned size.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), MAXDWORD));
    const bool read = ::ReadFile(own, into.data(), wanted, &got, &at);
    // Saved before CloseHandle, which may replace the thread's last error.
    const DWORD error = ::GetLastError();
    ::CloseHandle(own);
    // A read at or past the end through an OVERLAPPED offset fails with ERROR_HANDLE_EOF; turning
    // that into 0 matches the POSIX side.
    if (!read)
        return error == ERROR_HANDLE_EOF ? Result<std::size_t>(0) : windows_error(error);
    return static_cast<std::size_t>(got);
}

std::optional<std::uint64_t> modified_milliseconds(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime;
    // File times count steps of 100 ns, 10,000 to the millisecond: 116,444,736,012,345,678 ticks
    // become 11,644,473,601,234 ms, which is 1,234 ms after 1970.
    const std::uint64_t since_1601 = ticks / 10'000;
    // Without this check the unsigned subtraction would wrap round to a huge time.
    if (since_1601 < windows_epoch_to_unix_ms)
        return std::nullopt;
    return since_1601 - windows_epoch_to_unix_ms;
}

} // namespace quillory::base
