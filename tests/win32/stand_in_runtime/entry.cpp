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

#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    send_event({{"event", "environment"},
                {"runtime_type", runtime_type},
                {"data_folder", utf8(take_text(user_data_folder))},
                {"options", read_options(options)}});
    auto done = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
    if (told_to_fail_environment()) {
        post([done] { done->Invoke(E_FAIL, nullptr); });
        return S_OK;
    }
    if (!made_data_folder(user_data_folder)) {
        post([done] { done->Invoke(E_ACCESSDENIED, nullptr); });
        return S_OK;
    }
    auto environment = Ref<Environment>::adopt(new Environment());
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
