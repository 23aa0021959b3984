#include "clip/clipping_kit.h"

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "base/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillory_lib::clip {

namespace {

// Whether the file holds exactly these bytes; any failure to read counts as a difference.
bool holds(const std::filesystem::path& path, std::string_view bytes) {
    base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.is_open() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != bytes.size())
        return false;
    std::string buffer(64 * 1024, '\0');
    std::size_t compared = 0;
    while (compared < bytes.size()) {
        ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || bytes.substr(compared, static_cast<std::size_t>(got)) !=
                            std::string_view(buffer.data(), static_cast<std::size_t>(got)))
            return false;
        compared += static_cast<std::size_t>(got);
    }
    return true;
}

base::Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.is_open())
        return base::os_error();
    return base::write_all(file.get(), bytes);
}

} // namespace

base::Result<void> write_kit(const std::filesystem::path& folder, std::span<const KitFile> files) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return base::os_error(error.value());
    for (const auto& file : files) {
        auto path = folder / file.name;
        if (holds(path, file.bytes))
            continue;
        TRY(write_file(path, file.bytes));
    }
    return {};
}

} // namespace quillory_lib::clip
