#pragma once

// The main window's options for tests that open the program's window over the stand-in runtime: the
// front end's address, and rules that let every navigation through and keep no download.

#include "platform/platform.h"

namespace test_support {

inline quillory::platform::MainWindowOptions test_window_options() {
    using namespace quillory::platform;
    using namespace quillory::platform::win32;
    MainWindowOptions made;
    made.url = "https://app.quillory.example/";
    made.user_agent = "Quillory test";
    made.allow_navigation = [](const std::string&) { return true; };
    made.allow_new_window = [](const std::string&) { return false; };
    made.download_destination = [](const DownloadStart&) { return std::nullopt; };
    made.download_finished = [](Window&, bool, const std::optional<std::filesystem::path>&) {};
    return made;
}

} // namespace test_support
