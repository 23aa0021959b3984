/*
 * Finds the tools folder and checks the kit, asking the options for the application data folder on
 * each call instead of keeping a copy.
 */
#include "tools/tools_options.h"

#include "tools/kit_check.h"

namespace quillory::tools {

base::Result<std::filesystem::path> find_tools_folder(const ToolsOptions& options) {
    auto app_data = options.app_data_folder();
    if (!app_data)
        return base::Error{"the application data folder cannot be determined (HOME is not set)"};
    return tools_folder(*app_data);
}

bool kit_installed(const ToolsOptions& options) {
    auto app_data = options.app_data_folder();
    return app_data && complete_tool_kit(tool_kit_folder(*app_data));
}

} // namespace quillory::tools
