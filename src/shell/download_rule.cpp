#include "shell/download_rule.h"

#include "base/paths.h"
#include "base/utf8.h"
#include "url/url.h"

#include <string_view>

namespace quillory::shell {

namespace {

constexpr std::string_view fallback_name = "Quillory export";
// Past this many numbered names the folder is not one a person fills: the web view picks its own.
constexpr int max_numbered_names = 10000;

// "." and ".." would lead out of the Downloads folder once joined, so they count as no name.
bool is_usable_name(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

// The parser keeps percent escapes as written; blob: and data: addresses have an opaque path instead.
std::string last_path_segment(std::string_view url) {
    auto parsed = url::parse_url(url);
    if (!parsed || parsed->opaque_path || parsed->path.empty())
        return {};
    return parsed->path.back();
}

} // namespace

std::string download_file_name(const platform::DownloadStart& start) {
    if (start.proposed_destination) {
        auto name = base::path_to_utf8(start.proposed_destination->filename());
        if (is_usable_name(name))
            return name;
    }
    auto segment = last_path_segment(start.url);
    if (is_usable_name(segment))
        return segment;
    return std::string(fallback_name);
}

std::optional<std::filesystem::path>
download_destination(const std::optional<std::filesystem::path>& downloads_folder,
                     const platform::DownloadStart& start, const std::set<std::filesystem::path>& taken) {
    if (!downloads_folder)
        return std::nullopt;
    const auto name = base::path_from_utf8(download_file_name(start));
    const auto stem = name.stem().native();
    const auto extension = name.extension().native();
    for (int number = 0; number <= max_numbered_names; ++number) {
        auto candidate = *downloads_folder / name;
        if (number > 0) {
            auto numbered = base::path_from_utf8(" (" + std::to_string(number) + ")").native();
            candidate = *downloads_folder / std::filesystem::path(stem + numbered + extension);
        }
        // A name that cannot be looked at is not taken as free.
        std::error_code error;
        auto status = std::filesystem::symlink_status(candidate, error);
        if (error && error != std::errc::no_such_file_or_directory)
            continue;
        if (!std::filesystem::exists(status) && !taken.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string download_toast(bool succeeded, const std::optional<std::filesystem::path>& final_path) {
    if (!succeeded || !final_path)
        return "The download did not finish";
    auto name = base::path_to_utf8(final_path->filename());
    if (name.empty() || !base::is_valid_utf8(name))
        name = "file";
    return "Saved to Downloads: " + name;
}

} // namespace quillory::shell
