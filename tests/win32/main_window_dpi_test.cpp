// The main window moved to a monitor of another scale, in this process with the stand-in runtime (the
// size Windows suggests comes as a pointer, which no other process could hand over): the window takes
// that size and place, and the web view fills the new client area.

#include "platform/win32/main_window.h"
#include "platform/win32/webview2_loader.h"

#include "message_loop.h"

#include <gtest/gtest.h>

#include <objbase.h>

using namespace quillory::platform;

namespace {

MainWindowOptions options() {
    MainWindowOptions made;
    made.url = "https://app.quillory.example/";
    made.user_agent = "Quillory test";
    made.allow_navigation = [](const std::string&) { return true; };
    made.allow_new_window = [](const std::string&) { return false; };
    made.download_destination = [](const DownloadStart&) { return std::nullopt; };
    made.download_finished = [](Window&, bool, const std::optional<std::filesystem::path>&) {};
    return made;
}

RECT view_in_client(HWND window) {
    RECT bounds{};
    HWND view = FindWindowExW(window, nullptr, L"StandInRuntimeWebView", nullptr);
    EXPECT_NE(view, nullptr);
    GetWindowRect(view, &bounds);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(MainWindow, ADpiChangeTakesTheSuggestedPlaceAndTheWebViewFollows) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    auto queue = MainQueue::create();
    ASSERT_TRUE(queue) << queue.error().text;
    WebView2Runtime runtime;
    runtime.library = QUILLORY_STAND_IN;
    MainWindowEvents events;
    events.page_call = [](PageCall) {};
    events.closing = [] {};
    events.failed = [](quillory::base::Error) {};
    auto window = Win32MainWindow::create([&] { return create_webview2_environment(runtime, std::nullopt); },
                                          options(), **queue, events);
    ASSERT_TRUE(window) << window.error().text;
    HWND handle = (*window)->handle();

    // To one and a half times the scale, and back, each with the size Windows would suggest for it.
    struct Change {
        UINT dpi;
        RECT suggested;
    };
    for (const Change& change :
         {Change{144, {20, 10, 20 + 1500, 10 + 960}}, Change{96, {300, 200, 300 + 1000, 200 + 700}}}) {
        SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(change.dpi, change.dpi),
                     reinterpret_cast<LPARAM>(&change.suggested));
        RECT frame{};
        GetWindowRect(handle, &frame);
        EXPECT_TRUE(same(frame, change.suggested)) << change.dpi;
        RECT client{};
        GetClientRect(handle, &client);
        EXPECT_TRUE(same(view_in_client(handle), client)) << change.dpi;
    }

    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_EQ((*window)->handle(), nullptr);
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}
