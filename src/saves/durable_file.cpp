#include "saves/durable_file.h"

#include "base/files.h"
#include "base/random_id.h"
#include "base/write_all.h"

#include <string>
#include <system_error>

namespace quillory::saves {

base::Result<void> finish_replacement(base::UniqueFd file, const std::filesystem::path& temporary,
                                      const std::filesystem::path& target) {
    // Closed before the move: Windows moves no file that is still open.
    auto synced = base::sync_file(file.get());
    file.reset();
    auto moved = synced ? base::move_over(temporary, target) : synced;
    if (!moved) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return moved;
}

base::Result<void> replace_file(const std::filesystem::path& path, std::string_view content) {
    // A unique temporary name, so two copies of the program never write into the same one. It is made
    // readable by its owner only, which suits the private files this is used for.
    auto temporary = path;
    temporary += "." + TRY(base::random_id());
    base::UniqueFd file = TRY(base::open_file(temporary, base::FileMode::CreateNew));
    if (auto written = base::write_all(file.get(), content); !written) {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return written.error();
    }
    return finish_replacement(std::move(file), temporary, path);
}

} // namespace quillory::saves
