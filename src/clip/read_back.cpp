#include "clip/read_back.h"

#include "base/base64.h"
#include "base/os_error.h"
#include "clip/clip_folders.h"
#include "clip/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

namespace quillory_lib::clip {

namespace {

const base::Error gone{"that clip is gone. Find the clips again"};

// Each worker thread keeps one read buffer, so a read does not pay for a fresh 3 MiB every time.
char* read_buffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[read_chunk_size]);
    return buffer.get();
}

bool plain_components(const std::filesystem::path& relative) {
    if (relative.empty() || relative.has_root_path())
        return false;
    for (const auto& part : relative) {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

} // namespace

base::Result<std::string> read_chunk(std::string_view job, std::string_view file, std::uint64_t offset) {
    auto folder = job_folder(job);
    if (!folder)
        return folder.error();
    std::filesystem::path relative(file);
    if (!plain_components(relative))
        return gone;
    std::error_code error;
    auto canonical_folder = std::filesystem::canonical(*folder, error);
    if (error)
        return gone;
    auto canonical_file = std::filesystem::canonical(*folder / relative, error);
    if (error || !lies_inside(canonical_file, canonical_folder) ||
        !std::filesystem::is_regular_file(canonical_file, error))
        return gone;

    FileDescriptor input(::open(canonical_file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.is_open())
        return base::os_error();
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::string(); // past the end of any file
    char* bytes = read_buffer();
    std::size_t filled = 0;
    while (filled < read_chunk_size) {
        ssize_t got = ::pread(input.get(), bytes + filled, read_chunk_size - filled,
                              static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return base::os_error();
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return base::base64_encode({bytes, filled});
}

} // namespace quillory_lib::clip
