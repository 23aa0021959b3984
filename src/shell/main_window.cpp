#include "shell/main_window.h"

#include "config/settings.h"
#include "shell/download_rule.h"
#include "shell/navigation_rule.h"
#include "shell/page_callback.h"

namespace quillory::shell {

base::Result<void> create_main_window(platform::Platform& platform,
                                      std::optional<std::filesystem::path> downloads_folder) {
    platform::MainWindowOptions options;
    options.url = std::string(config::frontend_origin) + "/";
    options.user_agent = std::string(user_agent);
    options.allow_navigation = [&platform](const std::string& url) {
        if (decide_navigation(url, config::figma_host) == NavigationDecision::HandOffToBrowser) {
            platform.open_in_browser(url);
            return false;
        }
        return true;
    };
    // The page opens no windows of its own: a link to a new window or window.open() does nothing.
    options.allow_new_window = [](const std::string&) { return false; };
    options.download_destination = [folder =
                                        std::move(downloads_folder)](const platform::DownloadStart& start) {
        return download_destination(folder, start);
    };
    // The toast goes to the web view that reported the download, not through the lookup by label.
    options.download_finished = [](platform::Window& window, bool succeeded,
                                   const std::optional<std::filesystem::path>& final_path) {
        window.evaluate_script(callback_script(Hook::Toast, download_toast(succeeded, final_path)));
    };
    return platform.create_main_window(std::move(options));
}

} // namespace quillory::shell
