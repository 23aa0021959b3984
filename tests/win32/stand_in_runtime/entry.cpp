// The runtime's entry point, as the loader finds it in EBWebView\x64\EmbeddedBrowserWebView.dll, and
// what it reads of the host's environment options.

#include "commands.h"
#include "control_channel.h"
#include "environment.h"
#include "ledger.h"
#include "loop.h"
#include "text.h"

#include "platform/win32/webview2.h"

#include <objbase.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

using namespace stand_in;

namespace {

bool environment_asked_for = false;

std::string read_text(ICoreWebView2EnvironmentOptions* options,
                      HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
    LPWSTR value = nullptr;
    if (FAILED((options->*get)(&value)) || value == nullptr)
        return {};
    std::string text = utf8(value);
    CoTaskMemFree(value);
    return text;
}

// The options as the runtime sees them, through the interface: the four values, and which newer
// options interfaces the host's object answers. A failed QueryInterface must leave null behind.
nlohmann::json read_options(IUnknown* given) {
    if (given == nullptr)
        return nullptr;
    ICoreWebView2EnvironmentOptions* options = nullptr;
    if (FAILED(
            given->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&options))) ||
        options == nullptr) {
        report_fault("the environment options do not answer ICoreWebView2EnvironmentOptions");
        return nullptr;
    }
    BOOL single_sign_on = FALSE;
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on);
    nlohmann::json read = {
        {"AdditionalBrowserArguments",
         read_text(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments)},
        {"Language", read_text(options, &ICoreWebView2EnvironmentOptions::get_Language)},
        {"TargetCompatibleBrowserVersion",
         read_text(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion)},
        {"AllowSingleSignOnUsingOSPrimaryAccount", single_sign_on != FALSE},
    };
    const std::pair<const char*, const IID*> newer[] = {{"Options2", &IID_ICoreWebView2EnvironmentOptions2},
                                                        {"Options3", &IID_ICoreWebView2EnvironmentOptions3},
                                                        {"Options4", &IID_ICoreWebView2EnvironmentOptions4},
                                                        {"Options5", &IID_ICoreWebView2EnvironmentOptions5},
                                                        {"Options6", &IID_ICoreWebView2EnvironmentOptions6},
                                                        {"Options7", &IID_ICoreWebView2EnvironmentOptions7},
                                                        {"Options8", &IID_ICoreWebView2EnvironmentOptions8}};
    nlohmann::json answered = nlohmann::json::array();
    for (const auto& [name, iid] : newer) {
        void* newer_options = reinterpret_cast<void*>(1);
        if (SUCCEEDED(options->QueryInterface(*iid, &newer_options)) && newer_options != nullptr) {
            answered.push_back(name);
            static_cast<IUnknown*>(newer_options)->Release();
        } else if (newer_options != nullptr) {
            report_fault(std::string("a failed QueryInterface for ") + name + " left its pointer set");
        }
    }
    read["answers"] = answered;
    options->Release();
    return read;
}

// WEBVIEW2_DEFAULT_BACKGROUND_COLOR, read as the runtime reads it when the environment is made: AARRGGBB
// in hexadecimal. Anything else, or nothing, leaves WebView2's white.
std::string background_variable() {
    wchar_t value[64];
    DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", value, 64);
    return length == 0 || length >= 64 ? std::string() : utf8(value);
}

COREWEBVIEW2_COLOR background_from(const std::string& variable) {
    COREWEBVIEW2_COLOR white{255, 255, 255, 255};
    if (variable.size() != 8 || variable.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return white;
    auto value = static_cast<std::uint32_t>(std::stoul(variable, nullptr, 16));
    COREWEBVIEW2_COLOR colour{static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                              static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    // Only opaque or fully transparent, as for the controller's own colour.
    return colour.A == 0 || colour.A == 255 ? colour : white;
}

// Whether the host's thread shows a window already: one that it opens only once the environment is
// there leaves the user looking at nothing meanwhile.
bool thread_shows_a_window() {
    bool shown = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            if (IsWindowVisible(window) && GetParent(window) == nullptr)
                *reinterpret_cast<bool*>(found) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

// QUILLORY_STAND_IN_BUSY=N: the first N environments of this process fail as while another browser
// process still holds the data folder, as one does for a moment after its copy ends.
bool data_folder_still_busy() {
    static int failed = 0;
    const char* busy = std::getenv("QUILLORY_STAND_IN_BUSY");
    if (busy == nullptr || failed >= std::atoi(busy))
        return false;
    ++failed;
    return true;
}

bool told_to_fail_environment() {
    const char* fail = std::getenv("QUILLORY_STAND_IN_FAIL");
    return fail != nullptr && std::strcmp(fail, "environment") == 0;
}

// The runtime keeps its profile in the host's user data folder and makes the folder if need be, as the
// real one does; a folder it cannot make fails the environment.
bool made_data_folder(LPCWSTR folder) {
    if (folder == nullptr || *folder == L'\0')
        return true;
    std::error_code failed;
    std::filesystem::create_directories(std::filesystem::path(folder), failed);
    return !failed;
}

} // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, INT32 runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (handler == nullptr)
        return E_POINTER;
    // WebView2 wants a single-threaded apartment on the calling thread.
    APTTYPE apartment;
    APTTYPEQUALIFIER qualifier;
    HRESULT asked = CoGetApartmentType(&apartment, &qualifier);
    if (FAILED(asked))
        return asked;
    if (apartment != APTTYPE_STA && apartment != APTTYPE_MAINSTA)
        return RPC_E_CHANGED_MODE;
    environment_asked_for = true;
    start_loop();
    connect_control_channel(run_command);
    auto background = background_variable();
    send_event({{"event", "environment"},
                {"runtime_type", runtime_type},
                {"data_folder", utf8(take_text(user_data_folder))},
                {"options", read_options(options)},
                {"background_variable", background},
                {"window_shown", thread_shows_a_window()}});
    watch_host_object(handler);
    if (options != nullptr)
        watch_host_object(options, "the environment options");
    auto done = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
    if (data_folder_still_busy()) {
        post([done] { done->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr); });
        return S_OK;
    }
    if (told_to_fail_environment()) {
        post([done] { done->Invoke(E_FAIL, nullptr); });
        return S_OK;
    }
    if (!made_data_folder(user_data_folder)) {
        post([done] { done->Invoke(E_ACCESSDENIED, nullptr); });
        return S_OK;
    }
    auto environment = Ref<Environment>::adopt(new Environment(background_from(background)));
    post([done, environment] { done->Invoke(S_OK, environment.get()); });
    return S_OK;
}

// The stand-in keeps its thread and window for the life of the process, so it never asks to be unloaded.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return environment_asked_for ? S_FALSE : S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        report_unreleased_at_exit();
    return TRUE;
}
