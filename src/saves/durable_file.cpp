#include "saves/durable_file.h"

#include "base/os_error.h"
#include "base/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quillory_lib::saves {

void sync_folder(const std::filesystem::path& folder) {
    base::UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.is_open())
        ::fsync(fd.get());
}

base::Result<void> finish_replacement(base::UniqueFd file, const std::filesystem::path& temporary,
                                      const std::filesystem::path& target) {
    if (::fsync(file.get()) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        auto error = base::os_error();
        file.reset();
        ::unlink(temporary.c_str());
        return error;
    }
    file.reset();
    sync_folder(target.parent_path());
    return {};
}

base::Result<void> replace_file(const std::filesystem::path& path, std::string_view content) {
    // A unique temporary name, so two copies of the program never write into the same one. It is made
    // readable by its owner only, which suits the private files this is used for.
    std::string temporary = path.native() + ".XXXXXX";
    base::UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.is_open())
        return base::os_error();
    if (auto written = base::write_all(file.get(), content); !written) {
        file.reset();
        ::unlink(temporary.c_str());
        return written.error();
    }
    return finish_replacement(std::move(file), temporary, path);
}

} // namespace quillory_lib::saves
