/*
 * Swaps a freshly unpacked kit into its final place and then clears out its predecessors.
 */
#include "tools/kit_install.h"

#include "base/os_error.h"
#include "base/utf8.h"
#include "tools/kit_check.h"

#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quillory::tools {

base::Result<void> install_kit(const fs::path& unpacked, const fs::path& tools_folder) {
    auto kit = tools_folder / tool_kit_name;
    std::error_code error;
    // A folder cannot be renamed onto one that has content, so the old kit goes first. The rename
    // resets the error, so only its own outcome decides.
    fs::remove_all(kit, error);
    fs::rename(unpacked, kit, error);
    if (error)
        return base::os_error(error);
    // Reached only after the rename worked, so a failed install leaves the older kits alone.
    remove_older_kits(tools_folder);
    return {};
}

void remove_older_kits(const fs::path& tools_folder) {
    std::error_code error;
    // Collected first, so that the folder is not changed while it is being iterated.
    std::vector<fs::path> older;
    for (fs::directory_iterator entry(tools_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (!base::is_valid_utf8(name) || !name.starts_with("clipping-") || name == tool_kit_name)
            continue;
        std::error_code status_error;
        // The link itself is examined, not its target, so a link to a folder is not taken for one.
        if (entry->symlink_status(status_error).type() == fs::file_type::directory)
            older.push_back(entry->path());
    }
    for (const auto& folder : older)
        fs::remove_all(folder, error);
}

} // namespace quillory::tools
