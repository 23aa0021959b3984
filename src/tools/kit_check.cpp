/*
 * Builds the kit's paths from the application data folder and judges the kit complete by three of
 * its files, without running them.
 */
#include "tools/kit_check.h"

#include <system_error>

namespace quillory::tools {

std::filesystem::path tools_folder(const std::filesystem::path& app_data_folder) {
    return app_data_folder / "tools";
}

std::filesystem::path tool_kit_folder(const std::filesystem::path& app_data_folder) {
    return tools_folder(app_data_folder) / tool_kit_name;
}

std::optional<std::filesystem::path> complete_tool_kit(const std::filesystem::path& folder) {
    for (const char* part : {"speech/whisper-cli", "bin/ffmpeg", "python/bin/python3"}) {
        std::error_code error;
        // With the error code, a part that cannot be examined counts as missing instead of
        // throwing.
        if (!std::filesystem::is_regular_file(folder / part, error))
            return std::nullopt;
    }
    return folder;
}

} // namespace quillory::tools
