// The search for an installed WebView2 runtime, in this test's own Wine prefix: none in a clean one,
// then runtimes made up of the registry value and the folder that an installer leaves.

#include "platform/win32/webview2_runtime.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <fstream>

using namespace quillory_lib::platform;

namespace {

constexpr wchar_t machine_key[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t user_key[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path), S_OK);
    std::filesystem::path folder(path);
    CoTaskMemFree(path);
    return folder;
}

// One scope's install, as far as the search can see it: the version value and the version's library.
struct FakeInstall {
    HKEY root;
    const wchar_t* key;
    std::filesystem::path install_root;
    const wchar_t* pv;    // nothing: no value
    const wchar_t* files; // the version folder named; nothing: no files
};

void put(const FakeInstall& install) {
    if (install.pv != nullptr) {
        ASSERT_EQ(RegSetKeyValueW(install.root, install.key, L"pv", REG_SZ, install.pv,
                                  static_cast<DWORD>((wcslen(install.pv) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    if (install.files != nullptr) {
        auto folder = install.install_root / L"Microsoft\\EdgeWebView\\Application" / install.files;
        std::filesystem::create_directories(folder / L"EBWebView\\x64");
        std::ofstream(folder / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll") << "not a library";
    }
}

void remove(const FakeInstall& install) {
    RegDeleteTreeW(install.root, install.key);
    std::filesystem::remove_all(install.install_root / L"Microsoft\\EdgeWebView");
}

} // namespace

// One test, so no other case of it changes the prefix while the search reads it.
TEST(WebView2Runtime, FoundOnlyWhereAVersionAndItsLibraryAreInstalled) {
    ASSERT_EQ(find_webview2_runtime(), std::nullopt) << "a clean prefix has no runtime";

    auto program_files = known_folder(FOLDERID_ProgramFilesX86);
    auto local_data = known_folder(FOLDERID_LocalAppData);
    struct Case {
        const char* name;
        std::vector<FakeInstall> installs;
        std::optional<std::filesystem::path> found; // the version folder
    };
    auto machine = [&](const wchar_t* pv, const wchar_t* files) {
        return FakeInstall{HKEY_LOCAL_MACHINE, machine_key, program_files, pv, files};
    };
    auto user = [&](const wchar_t* pv, const wchar_t* files) {
        return FakeInstall{HKEY_CURRENT_USER, user_key, local_data, pv, files};
    };
    const Case cases[] = {
        {"per machine",
         {machine(L"131.0.2903.70", L"131.0.2903.70")},
         program_files / L"Microsoft\\EdgeWebView\\Application\\131.0.2903.70"},
        {"per user",
         {user(L"120.0.2210.91", L"120.0.2210.91")},
         local_data / L"Microsoft\\EdgeWebView\\Application\\120.0.2210.91"},
        {"machine before user",
         {machine(L"131.0.2903.70", L"131.0.2903.70"), user(L"120.0.2210.91", L"120.0.2210.91")},
         program_files / L"Microsoft\\EdgeWebView\\Application\\131.0.2903.70"},
        {"a machine key left without files gives way to the user's",
         {machine(L"131.0.2903.70", nullptr), user(L"120.0.2210.91", L"120.0.2210.91")},
         local_data / L"Microsoft\\EdgeWebView\\Application\\120.0.2210.91"},
        {"files without a version value", {machine(nullptr, L"131.0.2903.70")}, std::nullopt},
        {"a version value without files", {user(L"120.0.2210.91", nullptr)}, std::nullopt},
        {"files of another version", {user(L"120.0.2210.91", L"119.0.2151.97")}, std::nullopt},
        {"version 0.0.0.0 means not installed", {machine(L"0.0.0.0", L"0.0.0.0")}, std::nullopt},
        {"an empty version", {user(L"", L"")}, std::nullopt},
        {"a version that climbs out of its folder",
         {user(L"..\\120.0.2210.91", L"..\\120.0.2210.91")},
         std::nullopt},
        {"not four numbers", {user(L"120.0.2210", L"120.0.2210")}, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const auto& install : test.installs)
            put(install);
        auto runtime = find_webview2_runtime();
        if (test.found) {
            ASSERT_TRUE(runtime);
            EXPECT_EQ(runtime->folder, *test.found);
            EXPECT_EQ(runtime->version, test.found->filename().wstring());
            EXPECT_EQ(runtime->library, *test.found / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        } else {
            EXPECT_EQ(runtime, std::nullopt);
        }
        for (const auto& install : test.installs)
            remove(install);
    }
    EXPECT_EQ(find_webview2_runtime(), std::nullopt) << "the cases cleaned up after themselves";
}
