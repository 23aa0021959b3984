/*
 * Turns the runtime's asynchronous making of an environment, and then of a controller, into plain
 * calls that return a result. Each creator hands the runtime a completion handler that fills an
 * Answer, and wait_for runs the thread's messages until that handler has been called. The
 * environment comes first, because the controller is made from it. A failure to start, to wait or
 * to finish comes back as a base::Error.
 */
#include "platform/win32/webview2_loader.h"

#include "base/known_folder_win32.h"
#include "base/os_error.h"
#include "config/product.h"
#include "platform/win32/com_callback.h"
#include "platform/win32/environment_options.h"

#include <memory>

namespace quillory::platform {

namespace {

// What a completion handler got. Shared with the handler, which the runtime may keep, and call, after
// the wait for it has given up.
template <typename T> struct Answer {
    // Set on failure as well as success, so the wait ends either way; the outcome then tells which
    // it was.
    bool answered = false;
    HRESULT outcome = E_FAIL;
    ComPtr<T> made;
};

// Waits for the answer and makes the outcome an error of `what`.
template <typename T>
base::Result<ComPtr<T>> wait_for(const std::shared_ptr<Answer<T>>& answer, HRESULT started,
                                 const char* what) {
    // Checked before waiting, since a call that did not start may never reach its handler and the
    // loop would go on without an answer.
    if (FAILED(started))
        return runtime_error(what, started);
    TRY(run_messages_until([&] { return answer->answered; }));
    if (FAILED(answer->outcome))
        return runtime_error(what, answer->outcome);
    // A success that brought no object is still an error, so a caller that gets a value never gets
    // a null pointer in it.
    if (!answer->made)
        return runtime_error(what, E_NOINTERFACE);
    return std::move(answer->made);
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

base::Error runtime_error(const char* what, HRESULT result) {
    return base::Error{std::string(what) + ": " +
                       base::windows_error(static_cast<unsigned long>(result)).text};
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

    auto answer = std::make_shared<Answer<ICoreWebView2Environment>>();
    auto handler =
        EnvironmentCompleted::make([answer](HRESULT result, ICoreWebView2Environment* made) -> HRESULT {
            answer->answered = true;
            answer->outcome = result;
            // As Microsoft's loader does: the environment the host uses is the one it asks for.
            if (SUCCEEDED(result) && made != nullptr)
                answer->made = ComPtr<ICoreWebView2Environment>::retain(made).query<ICoreWebView2Environment>(
                    IID_ICoreWebView2Environment);
            return S_OK;
        });
    auto options = make_environment_options();
    // A named string, so the pointer passed below stays valid throughout the call. With no data
    // folder the runtime gets null, not an empty path.
    std::wstring folder = data_folder ? data_folder->wstring() : std::wstring();
    HRESULT started = create(true, static_cast<INT32>(runtime.kind), data_folder ? folder.c_str() : nullptr,
                             options.get(), handler.get());
    return wait_for(answer, started, "the WebView2 runtime could not create its environment");
}

base::Result<ComPtr<ICoreWebView2Controller>>
create_webview2_controller(ICoreWebView2Environment& environment, HWND parent) {
    auto answer = std::make_shared<Answer<ICoreWebView2Controller>>();
    auto handler =
        ControllerCompleted::make([answer](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
            answer->answered = true;
            answer->outcome = result;
            // The pointer is only lent for the length of the callback, so the answer takes a
            // reference of its own.
            if (SUCCEEDED(result))
                answer->made = ComPtr<ICoreWebView2Controller>::retain(made);
            return S_OK;
        });
    HRESULT started = environment.CreateCoreWebView2Controller(parent, handler.get());
    return wait_for(answer, started, "the WebView2 runtime could not create the web view");
}

} // namespace quillory::platform
