/*
 * Writes the pack through one owned descriptor and reads a fetched piece into memory up to its
 * end. A failed step hands its error straight back to the caller.
 */
#include "tools/pack_file.h"

#include "base/files.h"
#include "base/os_error.h"
#include "base/write_all.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace quillory::tools {

base::Result<PackFile> PackFile::create(const std::filesystem::path& path) {
    return PackFile(TRY(base::open_file(path, base::FileMode::Replace)));
}

base::Result<void> PackFile::append(std::string_view bytes) {
    return base::write_all(m_fd.get(), bytes);
}

base::Result<void> PackFile::sync() {
    return base::sync_file(m_fd.get());
}

base::Result<std::string> read_whole_file(const std::filesystem::path& path) {
    base::UniqueFd fd = TRY(base::open_file(path, base::FileMode::Read));
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        // A read may return fewer bytes than the buffer holds, so the loop appends what came and
        // takes 0 as the end.
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            // An interrupted read goes round again; another failure drops the bytes gathered so
            // far.
            return base::os_error();
        }
    }
    return bytes;
}

} // namespace quillory::tools
