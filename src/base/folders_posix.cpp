/*
 * Works out the per-user folders from environment variables, falling back to fixed places under
 * the home folder. The variables go through one check that accepts absolute values only, and where
 * the home folder is needed but unknown, so is the result. Nothing is cached: each call reads the
 * environment again.
 */
#include "base/folders.h"

#include "config/product.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace quillory::base {

namespace {

std::optional<std::filesystem::path> absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too, as its first character is the terminator.
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

// Reads XDG_DOWNLOAD_DIR="$HOME/..." (or an absolute path) from user-dirs.dirs, as xdg-user-dirs writes it.
std::optional<std::filesystem::path> download_dir_setting(const std::filesystem::path& home) {
    auto config = absolute_from_env("XDG_CONFIG_HOME").value_or(home / ".config");
    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    while (std::getline(file, line)) {
        // The size test drops a line that is the key alone: its last quote is the opening one, and
        // the length computed below would wrap around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With the home folder /home/u, $HOME/Files gives /home/u/Files; 5 is the length of $HOME.
        if (value.rfind("$HOME", 0) == 0)
            return home.string() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return std::filesystem::path(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> home_folder() {
    return absolute_from_env("HOME");
}

std::optional<std::filesystem::path> app_data_folder() {
    auto data = absolute_from_env("XDG_DATA_HOME");
    if (!data) {
        auto home = home_folder();
        if (!home)
            return std::nullopt;
        data = *home / ".local" / "share";
    }
    return *data / config::identifier;
}

std::optional<std::filesystem::path> downloads_folder() {
    auto home = home_folder();
    if (!home)
        return std::nullopt;
    auto folder = download_dir_setting(*home).value_or(*home / "Downloads");
    std::error_code error;
    // The error_code form answers false for a missing or unreadable folder instead of throwing.
    if (!std::filesystem::is_directory(folder, error))
        return std::nullopt;
    return folder;
}

} // namespace quillory::base
