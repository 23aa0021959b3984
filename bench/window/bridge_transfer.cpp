// Carries large answers over the real page bridge: every call of the page is answered with a Base64
// text of the size it asks for, on a worker thread as a task command would be. The page measures.

#include "platform/gtk/gtk_platform.h"

#include <cstdlib>
#include <iostream>
#include <thread>

using namespace quillory::platform;
using namespace quillory::platform::gtk;

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    GtkPlatform platform;
    platform.set_call_handler([](PageCall call) {
        std::thread([call = std::move(call)] {
            auto size = call.args.value("size", 0u);
            call.respond(nlohmann::json(std::string(size, 'Q')));
        }).detach();
    });
    auto outcome = platform.run(
        [&]() -> quillory::base::Result<void> {
            MainWindowOptions options;
            options.url = argv[1];
            options.allow_navigation = [](const std::string&) { return true; };
            options.allow_new_window = [](const std::string&) { return false; };
            options.download_destination = [](const DownloadStart&) { return std::nullopt; };
            options.download_finished = [](Window&, bool, const auto&) {};
            return platform.create_main_window(std::move(options));
        },
        [] {});
    if (!outcome)
        std::cerr << outcome.error().text << std::endl;
    std::_Exit(outcome ? 0 : 1);
}
