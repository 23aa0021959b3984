#include "platform/win32/webview2_runtime.h"

#include <windows.h>

#include <array>
#include <cwctype>
#include <system_error>

namespace quillory::platform::win32 {

namespace {

// The EdgeUpdate clients that carry a runtime, in the order Microsoft's loader takes them: the WebView2
// runtime, then the Beta, Dev and Canary channels of Edge, each of which has one for a machine without
// the runtime.
const std::array<const wchar_t*, 4> runtime_clients{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};

struct Scope {
    HKEY root;
    const wchar_t* clients; // the EdgeUpdate clients key under root; the runtime's holds "pv"
};

// Machine first, then user. The machine's updater is 32-bit, so its keys are in the 32-bit places of
// 64-bit Windows; the user's are shared by both views.
const std::array<Scope, 2> scopes{{
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"},
    {HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate\\Clients\\"},
}};

// Where the updater records the version folder, read in the 32-bit view as the updater writes it.
constexpr wchar_t client_states[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";

constexpr wchar_t library_in_folder[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

std::optional<std::wstring> registry_text(HKEY root, const std::wstring& key, const wchar_t* name,
                                          DWORD flags) {
    DWORD size = 0;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | flags, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | flags, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
    return text;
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

bool holds_library(const WebView2Runtime& runtime) {
    std::error_code error;
    return std::filesystem::is_regular_file(runtime.library, error);
}

std::optional<WebView2Runtime> installed_in(const Scope& scope, const wchar_t* client) {
    auto version = registry_text(scope.root, scope.clients + std::wstring(client), L"pv", 0);
    if (!version || !is_installed_version(*version))
        return std::nullopt;
    auto folder =
        registry_text(scope.root, client_states + std::wstring(client), L"EBWebView", RRF_SUBKEY_WOW6432KEY);
    if (!folder)
        return std::nullopt;
    while (!folder->empty() && folder->back() == L'\\')
        folder->pop_back();
    WebView2Runtime runtime;
    runtime.folder = *folder;
    runtime.version = runtime.folder.filename().wstring();
    if (!runtime.folder.is_absolute() || !is_installed_version(runtime.version))
        return std::nullopt;
    runtime.library = runtime.folder / library_in_folder;
    if (!holds_library(runtime))
        return std::nullopt;
    return runtime;
}

// Microsoft's loader refuses the Edge browser's own folder: its library is not a runtime for others.
bool is_edge_browser_folder(std::wstring folder) {
    for (auto& c : folder)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return (folder + L'\\').find(L"\\edge\\application\\") != std::wstring::npos;
}

// The folder of the program's own executable.
std::optional<std::filesystem::path> program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// A relative folder is the program's, as Microsoft's loader takes it, not the current folder's.
std::optional<WebView2Runtime> fixed_version() {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", value, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    std::filesystem::path folder(value);
    if (!folder.is_absolute()) {
        auto program = program_folder();
        if (!program)
            return std::nullopt;
        folder = (*program / folder).lexically_normal();
    }
    if (is_edge_browser_folder(folder.wstring()))
        return std::nullopt;
    WebView2Runtime runtime;
    runtime.kind = WebView2RuntimeKind::fixed_version;
    runtime.folder = folder;
    runtime.library = runtime.folder / library_in_folder;
    if (!holds_library(runtime))
        return std::nullopt;
    return runtime;
}

} // namespace

std::optional<WebView2Runtime> find_webview2_runtime() {
    if (auto runtime = fixed_version())
        return runtime;
    for (const wchar_t* client : runtime_clients) {
        for (const auto& scope : scopes) {
            if (auto runtime = installed_in(scope, client))
                return runtime;
        }
    }
    return std::nullopt;
}

} // namespace quillory::platform::win32
