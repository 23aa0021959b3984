/*
 * Fills in the window's start address, the front end's origin with "/" added, and its user agent,
 * then leaves creation to the platform and returns its result.
 */
#include "lib/main_window.h"

#include "config/settings.h"

namespace quillory_lib {

base::Result<void> create_main_window(platform::Platform& platform,
                                      std::optional<std::filesystem::path> downloads_folder) {
    (void)downloads_folder; // the download rules come with the window's rules
    platform::MainWindowOptions options;
    options.url = std::string(config::frontend_origin) + "/";
    options.user_agent = std::string(user_agent);
    return platform.create_main_window(std::move(options));
}

} // namespace quillory_lib
