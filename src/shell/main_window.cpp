#include "shell/main_window.h"

#include "config/settings.h"
#include "shell/download_rule.h"
#include "shell/navigation_rule.h"
#include "shell/page_callback.h"

#include <memory>
#include <set>

namespace quillory::shell {

namespace {

// A lost page process is met with a reload of the front end, but not for ever.
constexpr int max_reloads_without_load = 3;

} // namespace

base::Result<void> create_main_window(platform::Platform& platform,
                                      std::optional<std::filesystem::path> downloads_folder) {
    platform::MainWindowOptions options;
    options.url = std::string(config::frontend_origin) + "/";
    options.user_agent = std::string(user_agent);
    options.max_reloads_without_load = max_reloads_without_load;
    options.allow_navigation = [&platform](const std::string& url) {
        if (decide_navigation(url, config::figma_host) == NavigationDecision::HandOffToBrowser) {
            platform.open_in_browser(url);
            return false;
        }
        return true;
    };
    // The page opens no windows of its own: a link to a new window or window.open() does nothing.
    options.allow_new_window = [](const std::string&) { return false; };
    // The destinations of downloads still running: the web view makes the file only as it goes, so a
    // second download of the same name must not be given the same path meanwhile. Main thread only.
    auto running = std::make_shared<std::set<std::filesystem::path>>();
    options.download_destination = [folder = std::move(downloads_folder),
                                    running](const platform::DownloadStart& start) {
        auto destination = download_destination(folder, start, *running);
        if (destination)
            running->insert(*destination);
        return destination;
    };
    // The toast goes to the web view that reported the download, not through the lookup by label.
    options.download_finished = [running](platform::Window& window, bool succeeded,
                                          const std::optional<std::filesystem::path>& final_path) {
        if (final_path)
            running->erase(*final_path);
        window.evaluate_script(callback_script(Hook::Toast, download_toast(succeeded, final_path)));
    };
    return platform.create_main_window(std::move(options));
}

} // namespace quillory::shell
