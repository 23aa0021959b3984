#include "clip/reveal_clip.h"

#include "base/os_error.h"
#include "base/paths.h"
#include "base/thread_checks.h"
#include "clip/clip_folders.h"

#include <system_error>

namespace quillory::clip {

base::Result<void> reveal_clip(platform::Platform& platform, std::string_view path) {
    base::check_on_main_thread();
    const std::filesystem::path folder = TRY(clips_folder());
    // A clips folder that does not exist yet refuses every reveal with the system's text.
    std::error_code error;
    auto canonical_folder = std::filesystem::canonical(folder, error);
    if (error)
        return base::os_error(error);
    auto canonical_path = std::filesystem::canonical(base::path_from_utf8(path), error);
    if (error)
        return base::os_error(error);
    if (!lies_inside(canonical_path, canonical_folder))
        return base::Error{"that is not one of your clips"};
    return platform.reveal_file(canonical_path);
}

} // namespace quillory::clip
