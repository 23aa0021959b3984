#include "clip/upload.h"

#include "base/base64.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "base/write_all.h"
#include "clip/clip_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillory_lib::clip {

base::Result<void> put_chunk(std::string_view job, std::string_view data, bool first) {
    auto upload = upload_file(job);
    if (!upload)
        return upload.error();
    auto chunk = base::base64_decode(data);
    if (!chunk)
        return base::Error{"bad data"};
    std::error_code error;
    std::filesystem::create_directories(upload->parent_path(), error);
    if (error)
        return base::os_error(error.value());

    int flags = first ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_APPEND;
    base::UniqueFd file(::open(upload->c_str(), flags | O_CLOEXEC, 0644));
    if (!file.is_open())
        return base::os_error();
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return base::os_error();
    if (static_cast<std::uint64_t>(info.st_size) + chunk->size() > max_upload_size)
        return base::Error{"the video is too large"};

    // A video missing a piece must not be worked on as if it were whole: the page sends it again.
    if (auto written = base::write_all(file.get(), *chunk); !written) {
        file.reset();
        ::unlink(upload->c_str());
        return written;
    }
    return {};
}

} // namespace quillory_lib::clip
