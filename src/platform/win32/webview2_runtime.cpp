#include "platform/win32/webview2_runtime.h"

#include "base/known_folder_win32.h"

#include <windows.h>

#include <array>
#include <system_error>

namespace quillory_lib::platform {

namespace {

// The stable runtime's client; beta, dev and canary channels are not runtimes a user installs for us.
constexpr wchar_t runtime_client[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct Scope {
    HKEY root;
    const wchar_t* clients; // the EdgeUpdate clients key under root
    const KNOWNFOLDERID* install_root;
};

// Machine first, then user. The machine's updater is 32-bit, so its keys and programs are in the
// 32-bit places of 64-bit Windows.
const std::array<Scope, 2> scopes{{
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\",
     &FOLDERID_ProgramFilesX86},
    {HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate\\Clients\\", &FOLDERID_LocalAppData},
}};

std::optional<std::wstring> client_version(const Scope& scope) {
    std::wstring key = std::wstring(scope.clients) + runtime_client;
    wchar_t value[64];
    DWORD size = sizeof value;
    if (RegGetValueW(scope.root, key.c_str(), L"pv", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

// Four dot-separated numbers, not all zero. The version names a folder, so nothing else may pass.
bool is_installed_version(const std::wstring& version) {
    int parts = 0;
    bool digits = false;
    bool nonzero = false;
    for (wchar_t c : version) {
        if (c == L'.') {
            if (!digits)
                return false;
            ++parts;
            digits = false;
        } else if (c >= L'0' && c <= L'9') {
            digits = true;
            nonzero = nonzero || c != L'0';
        } else {
            return false;
        }
    }
    return digits && parts == 3 && nonzero;
}

std::optional<WebView2Runtime> installed_in(const Scope& scope) {
    auto version = client_version(scope);
    if (!version || !is_installed_version(*version))
        return std::nullopt;
    auto root = base::known_folder(*scope.install_root);
    if (!root)
        return std::nullopt;
    WebView2Runtime runtime;
    runtime.version = *version;
    runtime.folder = *root / L"Microsoft" / L"EdgeWebView" / L"Application" / *version;
    runtime.library = runtime.folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    std::error_code error;
    if (!std::filesystem::is_regular_file(runtime.library, error))
        return std::nullopt;
    return runtime;
}

} // namespace

std::optional<WebView2Runtime> find_webview2_runtime() {
    for (const auto& scope : scopes) {
        if (auto runtime = installed_in(scope))
            return runtime;
    }
    return std::nullopt;
}

} // namespace quillory_lib::platform
