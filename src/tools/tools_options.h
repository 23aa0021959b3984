#pragma once

// Where the tool kit comes from and which programs fetch and unpack it. The defaults are the program's
// own fixed values; tests bring their own pack, server and stand-in programs.

#include "base/folders.h"
#include "base/result.h"
#include "config/settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillory::tools {

struct ToolsOptions {
    std::uint64_t pack_size = config::tool_pack_size;
    std::string pack_sha256{config::tool_pack_sha256};
    std::string frontend_origin{config::frontend_origin};
    std::filesystem::path sw_vers = "/usr/bin/sw_vers";
    std::filesystem::path curl = "/usr/bin/curl";
    std::filesystem::path tar = "/usr/bin/tar";
    std::function<std::optional<std::filesystem::path>()> app_data_folder = base::app_data_folder;
};

// The tools folder, or the error text when the application data folder is unknown.
base::Result<std::filesystem::path> find_tools_folder(const ToolsOptions& options);

// The kit check as the page sees it: false also when the application data folder is unknown.
bool kit_installed(const ToolsOptions& options);

} // namespace quillory::tools
