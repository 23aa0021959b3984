#include "platform/win32/main_window.h"

#include "base/os_error.h"
#include "config/window.h"
#include "platform/win32/bring_forward.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/window_geometry.h"

#include <utility>

namespace quillory::platform::win32 {

namespace {

constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;
constexpr DWORD window_extended_style = 0;
constexpr COLORREF background =
    RGB(config::window_background.red, config::window_background.green, config::window_background.blue);

// A class that is already registered counts as success, so a second call does no harm. The brush
// is static because the class goes on using it after this function returns.
base::Result<void> register_class(WNDPROC procedure) {
    static HBRUSH brush = CreateSolidBrush(background);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = brush;
    type.lpszClassName = main_window_class;
    if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return base::windows_error();
    return {};
}

// The work area of the primary monitor and its DPI.
void primary_monitor(RECT& area, UINT& dpi) {
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        area = info.rcWork;
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The primary monitor's own DPI is the system DPI of a per-monitor aware process.
    dpi = GetDpiForSystem();
}

} // namespace

Win32MainWindow::Win32MainWindow(MainQueue& queue, MainWindowEvents events)
    : m_queue(queue), m_events(std::move(events)) {}

// m_window is still set only if WM_DESTROY has not run. DestroyWindow sends it at once, so
// destroyed runs here while the members are still alive. Windows lets only the thread that made a
// window destroy it, so the last reference must go on that thread.
Win32MainWindow::~Win32MainWindow() {
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

base::Result<std::shared_ptr<Win32MainWindow>> Win32MainWindow::create(
    const std::function<base::Result<ComPtr<ICoreWebView2Environment>>()>& make_environment,
    MainWindowOptions options, MainQueue& queue, MainWindowEvents events) {
    auto window = std::make_shared<Win32MainWindow>(queue, std::move(events));
    TRY(window->open());
    auto environment = make_environment();
    if (!environment) {
        if (window->m_closed)
            return window;
        DestroyWindow(window->m_window);
        return environment.error();
    }
    auto host = WebViewHost::create(*environment->get(), window->m_window, *window, std::move(options), queue,
                                    window->m_events);
    if (!host) {
        // Closed while the web view started: the program ends as after any close.
        if (window->m_closed)
            return window;
        DestroyWindow(window->m_window);
        return host.error();
    }
    window->m_host = std::move(host).value();
    window->m_page = window->m_host->page();
    window->fit_web_view();
    window->m_host->focus();
    return window;
}

base::Result<void> Win32MainWindow::open() {
    TRY(register_class(&Win32MainWindow::window_procedure));
    RECT area{0, 0, 0, 0};
    UINT dpi = logical_dpi;
    primary_monitor(area, dpi);
    RECT place = centred_placement(initial_inner_size, window_style, window_extended_style, dpi, area);
    // The last argument, this, comes back in WM_NCCREATE, where window_procedure ties the object
    // to the window.
    m_window = CreateWindowExW(window_extended_style, main_window_class, L"Quillory", window_style,
                               place.left, place.top, place.right - place.left, place.bottom - place.top,
                               nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (m_window == nullptr)
        return base::windows_error();
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    return {};
}

LRESULT CALLBACK Win32MainWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // m_window is set here because CreateWindowExW sends more messages before it returns the
    // handle, and their handlers use it. Messages before this one, or after destroyed has cleared
    // the user data, find no object and get the default handling.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
    return self->handle_message(message, wparam, lparam);
}

LRESULT Win32MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND window = m_window;
    if (auto answer = answer_hand_over(window, message)) {
        if (m_host)
            m_host->focus();
        return *answer;
    }
    switch (message) {
    // Activated (Alt+Tab, a click, the taskbar) or given the focus: the keyboard goes on to the page,
    // rather than staying with this window as it would.
    case WM_ACTIVATE:
        if (m_host && LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) {
            m_host->focus();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (m_host)
            m_host->focus();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        UINT dpi = GetDpiForWindow(window);
        SIZE least =
            outer_size(physical_size(minimum_inner_size, dpi), window_style, window_extended_style, dpi);
        limits->ptMinTrackSize = POINT{least.cx, least.cy};
        return 0;
    }
    case WM_SIZE:
        if (m_host) {
            // A minimised view need not render; it comes back with the window.
            if (wparam == SIZE_MINIMIZED) {
                m_minimized = true;
                m_host->set_visible(false);
            } else {
                m_host->set_visible(true);
                fit_web_view();
                // Activation came while the window was still minimised.
                if (std::exchange(m_minimized, false) && GetActiveWindow() == window)
                    m_host->focus();
            }
        }
        return 0;
    case WM_MOVE:
        if (m_host)
            m_host->parent_moved();
        return 0;
    case WM_DPICHANGED: {
        // The size Windows suggests keeps the window's logical size on the new monitor.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        close();
        return 0;
    case WM_DESTROY:
        destroyed();
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

void Win32MainWindow::fit_web_view() {
    RECT client{};
    if (m_host && GetClientRect(m_window, &client))
        m_host->set_bounds(client);
}

// closing is raised while the window and the web view still exist. A second call finds m_window
// null and does nothing, so the event is not raised twice for a window already destroyed.
void Win32MainWindow::close() {
    if (m_window == nullptr)
        return;
    m_events.closing();
    DestroyWindow(m_window);
}

// The host closes first, while its parent window still exists. The user data is cleared before
// m_window, whose value that call needs.
void Win32MainWindow::destroyed() {
    m_closed = true;
    if (m_host) {
        m_host->close();
        m_host.reset();
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    m_window = nullptr;
}

bool Win32MainWindow::evaluate_script(std::string script) {
    if (m_closed || (m_page && m_page->gone()))
        return false;
    return m_queue.post([weak = weak_from_this(), script = std::move(script)] {
        if (auto self = weak.lock(); self && self->m_host)
            self->m_host->execute_script(script);
    });
}

void Win32MainWindow::unminimize_and_focus() {
    if (m_window == nullptr)
        return;
    bring_forward(m_window);
    if (m_host)
        m_host->focus();
}

// A page call carries no input event: the move follows the mouse from where it is, as a press on the
// title bar would, while the primary button is still held.
void Win32MainWindow::start_dragging() {
    if (m_window == nullptr)
        return;
    // GetAsyncKeyState reads the physical buttons, so swapped buttons must be mapped by hand. The
    // high bit means down now: 0x8001 passes the test, while 0x0001, pressed earlier but up again,
    // does not.
    int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if ((GetAsyncKeyState(primary) & 0x8000) == 0)
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    // The move loop captures the mouse itself, so a capture held by this thread is let go first.
    ReleaseCapture();
    // Posted: the move runs a modal loop of its own, which must not start inside the page's call.
    PostMessageW(m_window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

void Win32MainWindow::toggle_maximize() {
    if (m_window != nullptr)
        ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE);
}

} // namespace quillory::platform::win32
