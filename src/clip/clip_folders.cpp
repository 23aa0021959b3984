/*
 * Builds Clipping's paths below the home folder and tests whether one path lies under another. The
 * upload file is built on the job folder, which is built on the cache, so a missing home folder
 * fails them all with ENOENT.
 */
#include "clip/clip_folders.h"

#include "base/folders.h"
#include "base/os_error.h"
#include "base/paths.h"
#include "clip/identifier.h"

#include <algorithm>
#include <cerrno>

namespace quillory::clip {

namespace {

base::Result<std::filesystem::path> under_home(const std::filesystem::path& relative) {
    auto home = base::home_folder();
    if (!home)
        return base::os_error(ENOENT);
    return *home / relative;
}

} // namespace

base::Result<std::filesystem::path> clipping_cache() {
    return under_home("Library/Caches/Quillory/clipping");
}

base::Result<std::filesystem::path> job_folder(std::string_view job) {
    // Checked before the id becomes a path component, so a refused text never reaches the join.
    if (!is_job_id(job))
        return base::Error{"unknown job"};
    return TRY(clipping_cache()) / base::path_from_utf8(job);
}

base::Result<std::filesystem::path> upload_file(std::string_view job) {
    return TRY(job_folder(job)) / "upload.mp4";
}

base::Result<std::filesystem::path> clips_folder() {
    return under_home("Movies/Quillory Clips");
}

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Compares whole components: for folder /a/b, the path /a/b/c has c left over and passes,
    // /a/bc differs at bc, and /a/b has nothing left, so both of those fail.
    auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folder_end == folder.end() && path_at != path.end();
}

} // namespace quillory::clip
