/*
 * Writes a whole buffer through a descriptor that stays the caller's, going on after short writes
 * and repeating after EINTR; on another error, part of the bytes may already be written.
 */
#include "clip/file_descriptor.h"

#include "base/os_error.h"

#include <cerrno>

namespace quillory_lib::clip {

base::Result<void> write_all(const FileDescriptor& file, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return base::os_error();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace quillory_lib::clip
