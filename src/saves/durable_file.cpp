#include "saves/durable_file.h"

#include "base/os_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quillory_lib::saves {

base::Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return base::os_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

base::Result<void> finish_replacement(int fd, const std::filesystem::path& temporary,
                                      const std::filesystem::path& target) {
    if (::fsync(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        auto error = base::os_error();
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    }
    ::close(fd);
    sync_folder(target.parent_path());
    return {};
}

base::Result<void> replace_file(const std::filesystem::path& path, std::string_view content) {
    // A unique temporary name, so two copies of the program never write into the same one. It is made
    // readable by its owner only, which suits the private files this is used for.
    std::string temporary = path.native() + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return base::os_error();
    auto fail = [&](base::Error error) -> base::Result<void> {
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };
    if (auto written = write_all(fd, content); !written)
        return fail(written.error());
    return finish_replacement(fd, temporary, path);
}

} // namespace quillory_lib::saves
