/*
 * Brings the kit files in a folder up to date, comparing each with the disk first so that matching
 * ones are never opened for writing. The comparison treats any doubt as a difference, which costs
 * no more than a rewrite. The first file that cannot be written ends the work, and those handled
 * before it stay in place.
 */
#include "clip/clipping_kit.h"

#include "base/files.h"
#include "base/os_error.h"
#include "base/write_all.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillory::clip {

namespace {

// Whether the file holds exactly these bytes; any failure to read counts as a difference.
bool holds(const std::filesystem::path& path, std::string_view bytes) {
    auto opened = base::open_file(path, base::FileMode::Read);
    if (!opened)
        return false;
    base::UniqueFd file = std::move(*opened);
    struct stat info {};
    // A different size settles it without reading any content.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != bytes.size())
        return false;
    std::string buffer(64 * 1024, '\0');
    std::size_t compared = 0;
    while (compared < bytes.size()) {
        ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 means the file ended early, as when it shrank after fstat. A read that
        // runs past the expected size fails too, because substr then yields fewer bytes than were
        // read.
        if (got <= 0 || bytes.substr(compared, static_cast<std::size_t>(got)) !=
                            std::string_view(buffer.data(), static_cast<std::size_t>(got)))
            return false;
        compared += static_cast<std::size_t>(got);
    }
    return true;
}

base::Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
    base::UniqueFd file = TRY(base::open_file(path, base::FileMode::Replace));
    return base::write_all(file.get(), bytes);
}

} // namespace

base::Result<void> write_kit(const std::filesystem::path& folder, std::span<const KitFile> files) {
    std::error_code error;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, error);
    if (error)
        return base::os_error(error);
    for (const auto& file : files) {
        auto path = folder / file.name;
        if (holds(path, file.bytes))
            continue;
        TRY(write_file(path, file.bytes));
    }
    return {};
}

} // namespace quillory::clip
