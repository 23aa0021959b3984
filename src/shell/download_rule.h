#pragma once

// Where the main window's downloads go and what the page is told when one ends.

#include "platform/platform.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quillory::shell {

// The file name for a download: the last component of the proposed destination, else the last
// segment of the address's path as written (percent escapes kept), else "Quillory export".
std::string download_file_name(const platform::DownloadStart& start);

// The Downloads folder joined with the file name; nothing (keep the web view's choice) without a folder.
// A name that is already there, as a file or as the destination of a download still running (in
// `taken`), becomes "name (1).ext", then "name (2).ext" and so on: WebView2 would replace the file, and
// WebKitGTK would fail the download. Nothing, too, when no free name is found.
std::optional<std::filesystem::path>
download_destination(const std::optional<std::filesystem::path>& downloads_folder,
                     const platform::DownloadStart& start, const std::set<std::filesystem::path>& taken = {});

// "Saved to Downloads: " and the final file name, or "The download did not finish".
std::string download_toast(bool succeeded, const std::optional<std::filesystem::path>& final_path);

} // namespace quillory::shell
