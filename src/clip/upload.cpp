/*
 * Adds one decoded chunk to a job's upload file, opening and closing the file on each call, so the
 * file itself is the only state between chunks.
 */
#include "clip/upload.h"

#include "base/base64.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/write_all.h"
#include "clip/clip_folders.h"

#include <sys/stat.h>
#include <system_error>

namespace quillory::clip {

base::Result<void> put_chunk(std::string_view job, std::string_view data, bool first) {
    const std::filesystem::path upload = TRY(upload_file(job));
    // Decoded before the file is opened, so bad data leaves an earlier upload as it was.
    auto chunk = base::base64_decode(data);
    if (!chunk)
        return base::Error{"bad data"};
    std::error_code error;
    std::filesystem::create_directories(upload.parent_path(), error);
    if (error)
        return base::os_error(error);

    base::UniqueFd file =
        TRY(base::open_file(upload, first ? base::FileMode::Replace : base::FileMode::Append));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return base::os_error();
    // A file of 4294967290 bytes still takes 6 more, but not 7.
    if (static_cast<std::uint64_t>(info.st_size) + chunk->size() > max_upload_size)
        return base::Error{"the video is too large"};

    // A video missing a piece must not be worked on as if it were whole: the page sends it again.
    if (auto written = base::write_all(file.get(), *chunk); !written) {
        // Closed before it is removed; later chunks then find no file to append to.
        file.reset();
        std::filesystem::remove(upload, error);
        return written;
    }
    return {};
}

} // namespace quillory::clip
