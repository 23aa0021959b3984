/*
 * Asks the shell for each folder by its id and passes a failed lookup on as an empty optional. The
 * lookup is shared through its own header, so it stands outside an anonymous namespace.
 */
#include "base/folders.h"

#include "base/known_folder_win32.h"
#include "base/paths.h"
#include "config/product.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace quillory::base {

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
    // The shell allocates the text and this function must free it, even after a failed call;
    // freeing null does nothing.
    wchar_t* path = nullptr;
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = std::filesystem::path(path);
    ::CoTaskMemFree(path);
    return folder;
}

std::optional<std::filesystem::path> home_folder() {
    return known_folder(FOLDERID_Profile);
}

std::optional<std::filesystem::path> app_data_folder() {
    auto roaming = known_folder(FOLDERID_RoamingAppData);
    if (!roaming)
        return std::nullopt;
    return *roaming / path_from_utf8(config::identifier);
}

std::optional<std::filesystem::path> downloads_folder() {
    auto folder = known_folder(FOLDERID_Downloads);
    std::error_code error;
    // The empty case is tested first, since the folder is dereferenced right after.
    if (!folder || !std::filesystem::is_directory(*folder, error))
        return std::nullopt;
    return folder;
}

} // namespace quillory::base
