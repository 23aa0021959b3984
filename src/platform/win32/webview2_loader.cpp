#include "platform/win32/webview2_loader.h"

#include "base/known_folder_win32.h"
#include "base/os_error.h"
#include "config/product.h"
#include "platform/win32/com_callback.h"
#include "platform/win32/com_result.h"
#include "platform/win32/environment_options.h"

#include <chrono>
#include <memory>

namespace quillory::platform::win32 {

namespace {

// The window's colour, red 7, green 8, blue 12, opaque, as AARRGGBB: the runtime paints it from the
// start, where the controller's own colour only applies once the controller exists.
constexpr wchar_t background_variable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
constexpr wchar_t background_value[] = L"FF07080C";

// The previous copy's browser processes let go of the data folder within moments of its end.
constexpr int environment_tries = 5;
constexpr auto pause_between_tries = std::chrono::milliseconds(400);

// What the runtime answers while another browser process holds the data folder: ERROR_INVALID_STATE
// when that process was started with other options, ERROR_BUSY while it shuts down.
bool is_data_folder_busy(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) || result == HRESULT_FROM_WIN32(ERROR_BUSY);
}

// Runs the thread's messages for a while, so the window paints while the program waits.
base::Result<void> run_messages_for(std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + pause;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return base::Error{"the program was asked to end while the WebView2 runtime started"};
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

// What a completion handler got. Shared with the handler, which the runtime may keep, and call, after
// the wait for it has given up.
template <typename T> struct Answer {
    // Set on failure as well as success, so the wait ends either way; the outcome then tells which
    // it was.
    bool answered = false;
    HRESULT outcome = E_FAIL;
    ComPtr<T> made;
};

// Waits for the answer; the HRESULT that failed it, if one did, beside the error of `what`.
template <typename T> struct Outcome {
    base::Result<ComPtr<T>> made;
    HRESULT failure = S_OK;
};

template <typename T>
Outcome<T> wait_for(const std::shared_ptr<Answer<T>>& answer, HRESULT started, const char* what) {
    if (FAILED(started))
        return {com_error(what, started), started};
    if (auto waited = run_messages_until([&] { return answer->answered; }); !waited)
        return {waited.error()};
    if (FAILED(answer->outcome))
        return {com_error(what, answer->outcome), answer->outcome};
    if (!answer->made)
        return {com_error(what, E_NOINTERFACE), E_NOINTERFACE};
    return {std::move(answer->made)};
}

} // namespace

std::optional<std::filesystem::path> web_view_data_folder() {
    auto local = base::known_folder(FOLDERID_LocalAppData);
    if (!local)
        return std::nullopt;
    // The identifier's bytes are read as UTF-8 through char8_t; as plain char, Windows would take
    // them in the system's code page.
    return *local /
           std::filesystem::path(std::u8string_view(
               reinterpret_cast<const char8_t*>(config::identifier.data()), config::identifier.size()));
}

base::Result<void> run_messages_until(const std::function<bool()>& answered) {
    MSG message;
    // Tested before each GetMessageW, which blocks until a message comes: an answer given during a
    // dispatch ends the loop without needing one more.
    while (!answered()) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            return base::windows_error();
        if (got == 0) {
            // GetMessageW has already taken WM_QUIT off the queue, so it is posted again with the
            // same exit code.
            PostQuitMessage(static_cast<int>(message.wParam));
            return base::Error{"the program was asked to end while the WebView2 runtime started"};
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return {};
}

base::Result<ComPtr<ICoreWebView2Environment>>
create_webview2_environment(const WebView2Runtime& runtime,
                            const std::optional<std::filesystem::path>& data_folder) {
    // Kept for the whole run: the environment's objects live in it.
    HMODULE library = LoadLibraryExW(runtime.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        auto error = base::windows_error();
        return base::Error{"the WebView2 runtime could not be loaded: " + error.text};
    }
    // Through void(*)(), the type that stands for any function, so the compiler takes the cast as meant.
    auto create = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, create_webview_environment_export)));
    if (create == nullptr) {
        auto error = base::windows_error();
        return base::Error{"the WebView2 runtime could not be loaded: " + error.text};
    }

    if (!SetEnvironmentVariableW(background_variable, background_value))
        return base::windows_error();
    std::wstring folder = data_folder ? data_folder->wstring() : std::wstring();
    for (int tried = 1;; ++tried) {
        auto answer = std::make_shared<Answer<ICoreWebView2Environment>>();
        auto handler =
            EnvironmentCompleted::make([answer](HRESULT result, ICoreWebView2Environment* made) -> HRESULT {
                answer->answered = true;
                answer->outcome = result;
                // As Microsoft's loader does: the environment the host uses is the one it asks for.
                if (SUCCEEDED(result) && made != nullptr)
                    answer->made =
                        ComPtr<ICoreWebView2Environment>::retain(made).query<ICoreWebView2Environment>(
                            IID_ICoreWebView2Environment);
                return S_OK;
            });
        auto options = make_environment_options();
        HRESULT started = create(true, static_cast<INT32>(runtime.kind),
                                 data_folder ? folder.c_str() : nullptr, options.get(), handler.get());
        auto outcome = wait_for(answer, started, "the WebView2 runtime could not create its environment");
        if (outcome.made || !is_data_folder_busy(outcome.failure) || tried == environment_tries)
            return std::move(outcome.made);
        TRY(run_messages_for(pause_between_tries));
    }
}

base::Result<ComPtr<ICoreWebView2Controller>>
create_webview2_controller(ICoreWebView2Environment& environment, HWND parent) {
    auto answer = std::make_shared<Answer<ICoreWebView2Controller>>();
    auto handler =
        ControllerCompleted::make([answer](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
            answer->answered = true;
            answer->outcome = result;
            if (SUCCEEDED(result))
                answer->made = ComPtr<ICoreWebView2Controller>::retain(made);
            return S_OK;
        });
    HRESULT started = environment.CreateCoreWebView2Controller(parent, handler.get());
    return wait_for(answer, started, "the WebView2 runtime could not create the web view").made;
}

} // namespace quillory::platform::win32
