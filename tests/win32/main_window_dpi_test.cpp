// The main window in this process with the stand-in runtime, for what no other process can ask of it:
// its answer to a move to a monitor of another scale (the size Windows suggests comes as a pointer), the
// least size it lets the user drag it to on each monitor, and its own colour beneath the web view.

#include "platform/win32/main_window.h"
#include "platform/win32/webview2_loader.h"

#include "message_loop.h"
#include "test_window_options.h"

#include <gtest/gtest.h>

#include <objbase.h>

using namespace quillory::platform;
using namespace quillory::platform::win32;

namespace {

HWND web_view_of(HWND window) {
    HWND view = FindWindowExW(window, nullptr, L"StandInRuntimeWebView", nullptr);
    EXPECT_NE(view, nullptr);
    return view;
}

RECT view_in_client(HWND window) {
    RECT bounds{};
    GetWindowRect(web_view_of(window), &bounds);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The program's main window over the stand-in runtime, closed again at the end as the user would.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        auto queue = MainQueue::create();
        ASSERT_TRUE(queue) << queue.error().text;
        m_queue = std::move(queue).value();
        m_runtime.library = QUILLORY_STAND_IN;
        MainWindowEvents events;
        events.page_call = [](PageCall) {};
        events.closing = [] {};
        events.failed = [](quillory::base::Error) {};
        auto window =
            Win32MainWindow::create([this] { return create_webview2_environment(m_runtime, std::nullopt); },
                                    test_support::test_window_options(), *m_queue, events);
        ASSERT_TRUE(window) << window.error().text;
        m_window = std::move(window).value();
    }

    void TearDown() override {
        if (!m_window)
            return;
        SendMessageW(m_window->handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(m_window->handle(), nullptr);
        MSG quit;
        EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }

    HWND handle() const { return m_window->handle(); }

    WebView2Runtime m_runtime;
    std::unique_ptr<MainQueue> m_queue;
    std::shared_ptr<Win32MainWindow> m_window;
};

} // namespace

TEST_F(MainWindow, ADpiChangeTakesTheSuggestedPlaceAndTheWebViewFollows) {
    // To one and a half times the scale, and back, each with the size Windows would suggest for it.
    struct Change {
        UINT dpi;
        RECT suggested;
    };
    for (const Change& change :
         {Change{144, {20, 10, 20 + 1500, 10 + 960}}, Change{96, {300, 200, 300 + 1000, 200 + 700}}}) {
        SendMessageW(handle(), WM_DPICHANGED, MAKEWPARAM(change.dpi, change.dpi),
                     reinterpret_cast<LPARAM>(&change.suggested));
        RECT frame{};
        GetWindowRect(handle(), &frame);
        EXPECT_TRUE(same(frame, change.suggested)) << change.dpi;
        RECT client{};
        GetClientRect(handle(), &client);
        EXPECT_TRUE(same(view_in_client(handle()), client)) << change.dpi;
    }
}

namespace {

// Wine shows one screen at one scale. A second monitor of another scale is what user32 answers for a
// window on it: GetDpiForWindow gives that monitor's DPI, while GetDpiForSystem stays the primary's.
// This program's calls to user32 go through its import table, which is pointed here meanwhile.
class SecondMonitor {
  public:
    SecondMonitor(HWND window, UINT monitor_dpi, UINT system_dpi) {
        s_window = window;
        s_monitor_dpi = monitor_dpi;
        s_system_dpi = system_dpi;
        repoint(real("GetDpiForWindow"), reinterpret_cast<void*>(&dpi_for_window));
        repoint(real("GetDpiForSystem"), reinterpret_cast<void*>(&dpi_for_system));
    }
    ~SecondMonitor() {
        repoint(reinterpret_cast<void*>(&dpi_for_window), real("GetDpiForWindow"));
        repoint(reinterpret_cast<void*>(&dpi_for_system), real("GetDpiForSystem"));
    }
    SecondMonitor(const SecondMonitor&) = delete;
    SecondMonitor& operator=(const SecondMonitor&) = delete;

  private:
    static UINT WINAPI dpi_for_window(HWND window) {
        return window == s_window ? s_monitor_dpi : s_system_dpi;
    }
    static UINT WINAPI dpi_for_system() { return s_system_dpi; }

    static void* real(const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name));
    }

    // Every slot of this program's import table that holds `from` is made to hold `to`.
    static void repoint(void* from, void* to) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* headers =
            reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const auto& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        int repointed = 0;
        for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             library->Name != 0; ++library) {
            for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
                 slot->u1.Function != 0; ++slot) {
                if (reinterpret_cast<void*>(slot->u1.Function) != from)
                    continue;
                DWORD protection = 0;
                VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection);
                slot->u1.Function = reinterpret_cast<ULONG_PTR>(to);
                VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
                ++repointed;
            }
        }
        EXPECT_GT(repointed, 0) << "no import of that function";
    }

    static inline HWND s_window = nullptr;
    static inline UINT s_monitor_dpi = USER_DEFAULT_SCREEN_DPI;
    static inline UINT s_system_dpi = USER_DEFAULT_SCREEN_DPI;
};

} // namespace

// What Windows asks as the user drags the frame: the least outer size keeps 960 by 620 logical pixels
// inside the frame at the scale of the monitor the window is on, not the primary monitor's.
TEST_F(MainWindow, TheLeastSizeIsInThePixelsOfTheMonitorTheWindowIsOn) {
    struct Case {
        UINT monitor_dpi;
        UINT system_dpi;
        SIZE least_client; // 960 by 620 at the monitor's scale
    };
    for (const Case& c : {Case{144, 96, {1440, 930}}, Case{96, 144, {960, 620}}, Case{120, 192, {1200, 775}},
                          Case{192, 120, {1920, 1240}}}) {
        SCOPED_TRACE(testing::Message()
                     << "on a monitor at " << c.monitor_dpi << " with the primary at " << c.system_dpi);
        SecondMonitor monitor(handle(), c.monitor_dpi, c.system_dpi);
        MINMAXINFO limits{};
        SendMessageW(handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        RECT frame{0, 0, c.least_client.cx, c.least_client.cy};
        AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, c.monitor_dpi);
        EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
        EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);
    }
}

// Until the web view has painted, and wherever it leaves the window uncovered, the window shows its
// own background: red 7, green 8, blue 12.
TEST_F(MainWindow, BeneathTheWebViewTheWindowShowsItsOwnColour) {
    ShowWindow(web_view_of(handle()), SW_HIDE);
    RedrawWindow(handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(handle(), &client);
    HDC window = GetDC(handle());
    for (POINT point : {POINT{client.right / 2, client.bottom / 2}, POINT{2, 2},
                        POINT{client.right - 3, client.bottom - 3}}) {
        COLORREF shown = GetPixel(window, point.x, point.y);
        EXPECT_EQ(GetRValue(shown), 7) << point.x << ", " << point.y;
        EXPECT_EQ(GetGValue(shown), 8) << point.x << ", " << point.y;
        EXPECT_EQ(GetBValue(shown), 12) << point.x << ", " << point.y;
    }
    ReleaseDC(handle(), window);
}
