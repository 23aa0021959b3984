#include "platform/reveal/reveal_file.h"

#include "base/process.h"

namespace quillory_lib::platform {

base::Result<void> reveal_file(const std::filesystem::path& file, const RevealPrograms&) {
    // Finder answers at once, so waiting here does not hold the main thread.
    auto status = base::run_process({.program = "/usr/bin/open", .arguments = {"-R", file.string()}});
    if (!status)
        return status.error();
    return {};
}

} // namespace quillory_lib::platform
