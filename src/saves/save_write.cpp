/*
 * Collects the decoded chunks of one save in a temporary file and moves it over the target after
 * the last one. No progress is kept in memory between calls: the temporary path is derived from
 * the target each time, and the bytes so far are counted from the file itself. The target's
 * modification time ties saves together, recorded after a finished write and compared when the
 * next automatic save begins.
 */
#include "saves/save_write.h"

#include "base/files.h"
#include "base/os_error.h"
#include "base/write_all.h"
#include "saves/chunk_decoding.h"
#include "saves/durable_file.h"
#include "saves/path_text.h"

#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace quillory::saves {

namespace {

// Appends the bytes to the temporary file, and on the last chunk puts it in the target's place.
base::Result<void> write_temporary(const std::filesystem::path& target,
                                   const std::filesystem::path& temporary,
                                   const std::vector<std::string>& parts, const SaveChunk& chunk,
                                   std::uint64_t max_size) {
    auto remove_temporary = [&] {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    };
    auto opened =
        base::open_file(temporary, chunk.first ? base::FileMode::Replace : base::FileMode::Append, 0666);
    if (!opened) {
        remove_temporary();
        return opened.error();
    }
    base::UniqueFd file = std::move(*opened);
    auto fail = [&](base::Error error) -> base::Result<void> {
        // Closed before the removal, since Windows does not normally delete a file that is still
        // open.
        file.reset();
        remove_temporary();
        return error;
    };
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return fail(base::os_error());
    std::uint64_t size = 0;
    for (const auto& part : parts)
        size += part.size();
    // The limit covers the whole save, not one chunk: with a limit of 10, 8 bytes collected and
    // parts of 3 and 1, 12 is refused before this chunk writes anything. Exactly 10 would pass.
    if (static_cast<std::uint64_t>(status.st_size) + size > max_size)
        return fail(base::Error{"the file is too large"});
    for (const auto& part : parts) {
        if (auto written = base::write_all(file.get(), part); !written)
            return fail(written.error());
    }
    if (!chunk.last)
        return {};
    return finish_replacement(std::move(file), temporary, target);
}

} // namespace

// Staying in the target's folder keeps the final move within one file system. "/docs/plan.txt"
// collects in "/docs/.plan.txt.quillory-part".
std::filesystem::path temporary_path(const std::filesystem::path& target) {
    std::string name = ".";
    name += file_name_text(target);
    name += ".quillory-part";
    return target.parent_path() / name;
}

base::Result<void> save_write(Saves& saves, const SaveChunk& chunk) {
    auto place = saves.find(chunk.id);
    if (!place)
        return base::Error{"gone"};
    // Checked on the first chunk only; a manual save skips this and overwrites whatever is there.
    if (chunk.automatic && chunk.first) {
        auto modified = base::modified_milliseconds(place->path);
        if (!modified)
            return base::Error{"gone"};
        if (*modified != place->wrote)
            return base::Error{"changed"};
    }
    auto parts = decode_chunk(chunk.data);
    if (!parts)
        return base::Error{"bad data"};
    auto written =
        write_temporary(place->path, temporary_path(place->path), *parts, chunk, saves.max_file_size());
    if (!written)
        return written;
    // An unreadable time is stored as 0, so the next automatic save is refused as changed rather
    // than overwriting unseen edits.
    if (chunk.last)
        saves.record_write(chunk.id, base::modified_milliseconds(place->path).value_or(0));
    return {};
}

} // namespace quillory::saves
