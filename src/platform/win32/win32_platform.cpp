#include "platform/win32/win32_platform.h"

#include "base/os_error.h"
#include "platform/win32/browser_hand_off.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/file_reveal.h"
#include "platform/win32/main_window.h"
#include "platform/win32/missing_runtime_notice.h"
#include "platform/win32/webview2_loader.h"
#include "platform/win32/webview2_runtime.h"

#include <objbase.h>

namespace quillory::platform::win32 {

namespace {

// The system's own copy, never one found beside the program or on PATH.
std::filesystem::path system_program(UINT (*folder)(wchar_t*, UINT), const wchar_t* name) {
    wchar_t path[MAX_PATH];
    UINT length = folder(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return name;
    return std::filesystem::path(path) / name;
}

// Before any window: the program draws at each monitor's own scale, and Windows scales nothing for it.
// A process already made aware (by a manifest) keeps what it has.
int make_dpi_aware() {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return 0;
}

} // namespace

Win32Platform::Win32Platform(Win32PlatformOptions options)
    : m_rundll32(options.rundll32.value_or(system_program(&GetSystemDirectoryW, L"rundll32.exe"))),
      m_explorer(options.explorer.value_or(system_program(&GetWindowsDirectoryW, L"explorer.exe"))),
      m_queue((make_dpi_aware(), MainQueue::create())) {
    if (m_queue)
        m_dialogs = std::make_unique<FileDialogs>(**m_queue, [this]() -> HWND {
            std::lock_guard lock(m_mutex);
            return m_main_window ? m_main_window->handle() : nullptr;
        });
}

Win32Platform::~Win32Platform() = default;

base::Result<void> Win32Platform::run(std::function<base::Result<void>()> setup,
                                      std::function<void()> on_exit) {
    if (!m_queue)
        return m_queue.error();
    // The dialogs and the web view are apartment-threaded objects of this thread. COM stays until the
    // process ends, which it does right after the loop.
    if (HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        FAILED(result))
        return base::windows_error(static_cast<unsigned long>(result));
    MainQueue& queue = **m_queue;
    if (auto result = setup(); !result) {
        queue.close();
        return {};
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    on_exit();
    queue.close();
    std::lock_guard lock(m_mutex);
    if (m_web_view_failure)
        return *m_web_view_failure;
    return {};
}

base::Result<void> Win32Platform::create_main_window(MainWindowOptions options) {
    {
        std::lock_guard lock(m_mutex);
        if (m_main_window)
            return base::Error{"the main window exists already"};
    }
    auto runtime = find_webview2_runtime();
    if (!runtime) {
        if (m_cannot_start_handler)
            m_cannot_start_handler();
        show_missing_runtime_notice();
        return base::Error{std::string(missing_runtime_error)};
    }
    MainWindowEvents events;
    events.page_call = [this](PageCall call) {
        if (m_call_handler)
            m_call_handler(std::move(call));
    };
    events.closing = [this] { main_window_closing(); };
    events.failed = [this](base::Error error) {
        std::lock_guard lock(m_mutex);
        m_web_view_failure = std::move(error);
    };
    auto window = TRY(Win32MainWindow::create(
        [&runtime] { return create_webview2_environment(*runtime, web_view_data_folder()); },
        std::move(options), **m_queue, std::move(events)));
    // Its end has asked the loop to end, as closing it later would.
    if (window->handle() == nullptr)
        return {};
    std::lock_guard lock(m_mutex);
    m_main_window = std::move(window);
    return {};
}

// Main thread, as the window closes: its dialogs go first, and from now on no one finds it. The
// window object stays until the platform goes, since it is still handling its own close.
void Win32Platform::main_window_closing() {
    m_main_window_closed = true;
    m_dialogs->close_all();
    std::lock_guard lock(m_mutex);
    m_closed_window = std::move(m_main_window);
}

std::shared_ptr<Window> Win32Platform::find_window(std::string_view label) {
    std::lock_guard lock(m_mutex);
    if (m_main_window && m_main_window->label() == label)
        return m_main_window;
    return nullptr;
}

void Win32Platform::set_call_handler(std::function<void(PageCall)> handler) {
    m_call_handler = std::move(handler);
}

void Win32Platform::set_cannot_start_handler(std::function<void()> handler) {
    m_cannot_start_handler = std::move(handler);
}

bool Win32Platform::present_main_window(const ActivationToken&) {
    return !m_main_window_closed;
}

// The window has no menu, so no item is ever activated.
void Win32Platform::set_menu_handler(std::function<void(const std::string&)>) {}

void Win32Platform::post_to_main(std::function<void()> work) {
    if (m_queue)
        (*m_queue)->post(std::move(work));
}

std::optional<std::filesystem::path> Win32Platform::choose_open_file(const FileFilter& filter) {
    if (!m_dialogs)
        return std::nullopt;
    return m_dialogs->choose_open_file(filter);
}

std::optional<std::filesystem::path> Win32Platform::choose_save_file(const std::string& proposed_name) {
    if (!m_dialogs)
        return std::nullopt;
    return m_dialogs->choose_save_file(proposed_name);
}

void Win32Platform::open_in_browser(const std::string& url) {
    hand_off_to_browser(m_rundll32, url);
}

base::Result<void> Win32Platform::reveal_file(const std::filesystem::path& file) {
    return reveal_in_explorer(m_explorer, file);
}

} // namespace quillory::platform::win32
