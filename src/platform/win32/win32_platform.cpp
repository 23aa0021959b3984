#include "platform/win32/win32_platform.h"

#include "base/os_error.h"
#include "platform/win32/browser_hand_off.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/file_reveal.h"
#include "platform/win32/missing_runtime_notice.h"
#include "platform/win32/webview2_runtime.h"

#include <objbase.h>

namespace quillory_lib::platform {

namespace {

// The system's own copy, never one found beside the program or on PATH.
std::filesystem::path system_program(UINT (*folder)(wchar_t*, UINT), const wchar_t* name) {
    wchar_t path[MAX_PATH];
    UINT length = folder(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return name;
    return std::filesystem::path(path) / name;
}

} // namespace

Win32Platform::Win32Platform(Win32PlatformOptions options)
    : m_rundll32(options.rundll32.value_or(system_program(&GetSystemDirectoryW, L"rundll32.exe"))),
      m_explorer(options.explorer.value_or(system_program(&GetWindowsDirectoryW, L"explorer.exe"))),
      m_queue(MainQueue::create()) {
    if (m_queue)
        m_dialogs = std::make_unique<FileDialogs>(**m_queue, []() -> HWND { return nullptr; });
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
    return {};
}

base::Result<void> Win32Platform::create_main_window(MainWindowOptions) {
    auto runtime = find_webview2_runtime();
    if (!runtime) {
        show_missing_runtime_notice();
        return base::Error{std::string(missing_runtime_error)};
    }
    return base::Error{"this build has no WebView2 window yet"};
}

// No window is made yet, so none is ever found, called from or asked for a menu.
std::shared_ptr<Window> Win32Platform::find_window(std::string_view) {
    return nullptr;
}

void Win32Platform::set_call_handler(std::function<void(PageCall)>) {}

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

} // namespace quillory_lib::platform
