// The search for the WebView2 runtime, in this test's own Wine prefix: none in a clean one, then
// runtimes made up of the registry values, the variable and the folder that an installer leaves.

#include "platform/win32/webview2_runtime.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <fstream>

using namespace quillory::platform;
using namespace quillory::platform::win32;

namespace {

// The EdgeUpdate clients of the WebView2 runtime and of Edge's Beta, Dev and Canary channels.
constexpr wchar_t runtime_client[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// The search should try these only when the runtime itself is in neither scope, and in this order:
// Beta, Dev, Canary.
constexpr wchar_t beta_client[] = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr wchar_t dev_client[] = L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr wchar_t canary_client[] = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// The machine's keys are written where a 32-bit updater's land, by their 64-bit names, so a search that
// reads the wrong view does not find them.
constexpr wchar_t machine_clients[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\";
// A scope is spread over two keys: the Clients key holds the version in "pv", and the ClientState
// key holds the version's folder in "EBWebView". A case can leave out either one.
constexpr wchar_t machine_states[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\";
// The user's keys have no WOW6432Node part, because Windows does not split this part of
// HKEY_CURRENT_USER between 32-bit and 64-bit programs.
constexpr wchar_t user_clients[] = L"Software\\Microsoft\\EdgeUpdate\\Clients\\";
constexpr wchar_t user_states[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
// Set in this process's own environment, where the search reads it, so nothing outside the test is
// changed.
constexpr wchar_t variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The shell allocates the string and the caller frees it, which is done once the path has taken
// its copy.
std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path), S_OK);
    std::filesystem::path folder(path);
    CoTaskMemFree(path);
    return folder;
}

// Creates the key if it is missing. The size is in bytes and counts the closing null:
// "120.0.2210.91" has 13 characters, so 14 times 2 makes 28 bytes.
void set_text(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(RegSetKeyValueW(root, key, name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// One place the search looks, as far as it can see it: an installed scope's version value and the
// version folder its updater recorded, or the variable; and the folder that really holds the library.
struct Place {
    // HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER picks the scope.
    HKEY root = nullptr; // nothing: the variable
    std::optional<std::wstring> pv;
    std::optional<std::filesystem::path> named; // the EBWebView value, or the variable's folder
    std::optional<std::filesystem::path> files;
    const wchar_t* client = runtime_client;
};

// Writes only the parts that the place has, so a missing value or missing files are made by
// leaving the member empty. For the variable, named must be set, as it is read without a check.
void put(const Place& place) {
    if (place.root == nullptr) {
        ASSERT_TRUE(SetEnvironmentVariableW(variable, place.named->c_str()));
    } else {
        const bool machine = place.root == HKEY_LOCAL_MACHINE;
        if (place.pv)
            set_text(place.root,
                     (std::wstring(machine ? machine_clients : user_clients) + place.client).c_str(), L"pv",
                     *place.pv);
        if (place.named)
            set_text(place.root,
                     (std::wstring(machine ? machine_states : user_states) + place.client).c_str(),
                     L"EBWebView", place.named->wstring());
    }
    // The folder is made apart from what the registry or the variable names, so the two can
    // disagree. The library is a text file, so a case that expects it to be found also shows that
    // the search does not need to load it.
    if (place.files) {
        std::filesystem::create_directories(*place.files / L"EBWebView\\x64");
        std::ofstream(*place.files / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll") << "not a library";
    }
}

// Undoes put without asking what it wrote: all four key paths are deleted under the place's root,
// and an error for a key that is not there is ignored. Only the folder in files is removed, not
// the parents made on the way to it.
void remove(const Place& place) {
    if (place.root == nullptr)
        SetEnvironmentVariableW(variable, nullptr);
    for (const wchar_t* keys : {machine_clients, machine_states, user_clients, user_states})
        RegDeleteTreeW(place.root == nullptr ? HKEY_CURRENT_USER : place.root,
                       (std::wstring(keys) + place.client).c_str());
    if (place.files)
        std::filesystem::remove_all(*place.files);
}

} // namespace

// One test, so no other case of it changes the prefix while the search reads it.
TEST(WebView2Runtime, FoundOnlyWhereAVersionAndItsLibraryAreInstalledInOrder) {
    // Checked first, because a runtime already in the prefix would turn up in the cases that
    // expect none.
    auto before = find_webview2_runtime();
    ASSERT_FALSE(before) << "a clean prefix has a runtime in " << before->folder;

    // The machine's installer is a 32-bit one, so its folder is under the x86 Program Files.
    const auto program_files = known_folder(FOLDERID_ProgramFilesX86);
    const auto local_data = known_folder(FOLDERID_LocalAppData);
    auto machine_folder = [&](const wchar_t* version) {
        return program_files / L"Microsoft\\EdgeWebView\\Application" / version;
    };
    auto user_folder = [&](const wchar_t* version) {
        return local_data / L"Microsoft\\EdgeWebView\\Application" / version;
    };
    // Its name is no version, which a fixed-version folder does not need: the search is expected
    // to give an empty version for it.
    const auto fixed_folder = local_data / L"Quillory test runtime";
    wchar_t test_program[MAX_PATH];
    // The program's own folder is the base that relative names are resolved against.
    ASSERT_NE(GetModuleFileNameW(nullptr, test_program, MAX_PATH), 0u);
    const auto program_folder = std::filesystem::path(test_program).parent_path();
    // A complete machine installation, with the version, the recorded folder and the files all in
    // agreement. The cases start from this or its user twin and spoil one thing at a time.
    auto machine = [&](const wchar_t* version) {
        return Place{HKEY_LOCAL_MACHINE, version, machine_folder(version), machine_folder(version)};
    };
    auto user = [&](const wchar_t* version) {
        return Place{HKEY_CURRENT_USER, version, user_folder(version), user_folder(version)};
    };
    // A fixed-version folder has no registry value, so pv stays empty.
    auto fixed = [&](const std::filesystem::path& folder) { return Place{nullptr, {}, folder, folder}; };
    // Works on a copy. The registry values or the variable still name the folder, as after files
    // were deleted by hand.
    auto without_files = [](Place place) {
        place.files.reset();
        return place;
    };
    // Changes the version value alone. The recorded folder and the files keep the name they had,
    // so what is on disk would still be good.
    auto with_pv = [](Place place, const wchar_t* pv) {
        place.pv = pv;
        return place;
    };
    // Moves the same installation under another client's keys; folder and version stay.
    auto of = [](const wchar_t* client, Place place) {
        place.client = client;
        return place;
    };
    // A folder named relative to the program, and the files where that leads.
    auto relative = [&](const wchar_t* name) {
        // named stays relative, as a user would write it, and files is the full path it should
        // lead to: "runtime\fixed" becomes that folder beside the test program. The search must
        // turn the first into the second.
        return Place{nullptr, {}, std::filesystem::path(name), (program_folder / name).lexically_normal()};
    };

    // The places are all put before one search is made. An empty found means that the search must
    // come back with nothing.
    struct Case {
        const char* name;
        std::vector<Place> places;
        std::optional<std::filesystem::path> found; // the folder
        // Looked at only when something is to be found.
        WebView2RuntimeKind kind = WebView2RuntimeKind::installed;
    };
    // Where one place must give way, a good one usually stands beside it, so the case shows that
    // the search went on and did not just stop. The order cases are built against the easy
    // answers: Canary 134 for the machine loses to Beta 132 for the user, and both lose to the
    // runtime at 120 for the user. So neither the higher version nor the machine's scope may
    // outweigh the client.
    const Case cases[] = {
        {"per machine, where the installer puts it",
         {machine(L"131.0.2903.70")},
         machine_folder(L"131.0.2903.70")},
        {"per user", {user(L"120.0.2210.91")}, user_folder(L"120.0.2210.91")},
        {"machine before user",
         {machine(L"131.0.2903.70"), user(L"120.0.2210.91")},
         machine_folder(L"131.0.2903.70")},
        {"the variable's fixed-version folder before both",
         {fixed(fixed_folder), machine(L"131.0.2903.70"), user(L"120.0.2210.91")},
         fixed_folder,
         WebView2RuntimeKind::fixed_version},
        {"a relative fixed-version folder is the program's, wherever the program was started from",
         {relative(L"runtime\\fixed"), user(L"120.0.2210.91")},
         program_folder / L"runtime\\fixed",
         WebView2RuntimeKind::fixed_version},
        {"a relative one that leads into an Edge browser's folder is refused",
         {relative(L"Microsoft\\Edge\\Application\\131.0.2903.70"), user(L"120.0.2210.91")},
         user_folder(L"120.0.2210.91")},
        {"with no runtime installed, Edge's Beta channel",
         {of(beta_client, machine(L"132.0.2957.26"))},
         machine_folder(L"132.0.2957.26")},
        {"the installed runtime before any channel",
         {of(canary_client, machine(L"134.0.3000.0")), of(beta_client, user(L"132.0.2957.26")),
          user(L"120.0.2210.91")},
         user_folder(L"120.0.2210.91")},
        {"Beta before Dev before Canary",
         {of(canary_client, machine(L"134.0.3000.0")), of(dev_client, user(L"133.0.2979.0")),
          of(beta_client, user(L"132.0.2957.26"))},
         user_folder(L"132.0.2957.26")},
        {"Dev before Canary",
         {of(canary_client, machine(L"134.0.3000.0")), of(dev_client, user(L"133.0.2979.0"))},
         user_folder(L"133.0.2979.0")},
        {"Canary alone", {of(canary_client, user(L"134.0.3000.0"))}, user_folder(L"134.0.3000.0")},
        {"a channel left without files gives way to the next",
         {of(beta_client, without_files(machine(L"132.0.2957.26"))), of(dev_client, user(L"133.0.2979.0"))},
         user_folder(L"133.0.2979.0")},
        {"the folder the updater recorded, wherever it is",
         {Place{HKEY_CURRENT_USER, L"120.0.2210.91", local_data / L"Elsewhere\\120.0.2210.91",
                local_data / L"Elsewhere\\120.0.2210.91"}},
         local_data / L"Elsewhere\\120.0.2210.91"},
        {"a machine key left without files gives way to the user's",
         {without_files(machine(L"131.0.2903.70")), user(L"120.0.2210.91")},
         user_folder(L"120.0.2210.91")},
        {"a machine version without its folder's value gives way to the user's",
         {Place{HKEY_LOCAL_MACHINE, L"131.0.2903.70", {}, machine_folder(L"131.0.2903.70")},
          user(L"120.0.2210.91")},
         user_folder(L"120.0.2210.91")},
        {"a fixed-version folder without the library gives way",
         {without_files(fixed(fixed_folder)), user(L"120.0.2210.91")},
         user_folder(L"120.0.2210.91")},
        {"the Edge browser's own folder is no runtime",
         {fixed(program_files / L"Microsoft\\Edge\\Application"), user(L"120.0.2210.91")},
         user_folder(L"120.0.2210.91")},
        {"nor one of its version folders",
         {fixed(program_files / L"Microsoft\\EDGE\\Application\\131.0.2903.70")},
         std::nullopt},
        {"files without a version value",
         {Place{HKEY_LOCAL_MACHINE, {}, machine_folder(L"131.0.2903.70"), machine_folder(L"131.0.2903.70")}},
         std::nullopt},
        {"a version value without files", {without_files(user(L"120.0.2210.91"))}, std::nullopt},
        {"version 0.0.0.0 means not installed", {with_pv(machine(L"0.0.0.0"), L"0.0.0.0")}, std::nullopt},
        {"an empty version", {with_pv(user(L"120.0.2210.91"), L"")}, std::nullopt},
        {"a version with a letter", {with_pv(user(L"120.0.2210.91"), L"1.2.3.x")}, std::nullopt},
        {"a version that climbs out", {with_pv(user(L"120.0.2210.91"), L"..\\1.2.3")}, std::nullopt},
        {"a version that climbs back", {with_pv(user(L"120.0.2210.91"), L"1.2.3.4\\..")}, std::nullopt},
        {"three numbers", {with_pv(user(L"120.0.2210.91"), L"120.0.2210")}, std::nullopt},
        {"five numbers", {with_pv(user(L"120.0.2210.91"), L"120.0.2210.91.1")}, std::nullopt},
        {"a recorded folder that is not a version's",
         {Place{HKEY_CURRENT_USER, L"120.0.2210.91", user_folder(L"120.0.2210.91") / L"..",
                user_folder(L"120.0.2210.91") / L".."}},
         std::nullopt},
    };
    // Started from elsewhere, as from a shortcut: a relative folder is still the program's.
    std::filesystem::current_path(local_data);
    // The cases share one registry, one environment and one disk, so they run one after the other
    // and each starts from what the last one left.
    for (const auto& test : cases) {
        // Puts the case's name into every failure below, since they all come from the same lines.
        SCOPED_TRACE(test.name);
        for (const auto& place : test.places)
            put(place);
        // Runs once for each case, after the last place is written, so the order in which places
        // are listed has no part in the result.
        auto runtime = find_webview2_runtime();
        // Expectations alone, so that each case removes what it made.
        if (test.found && runtime) {
            EXPECT_EQ(runtime->kind, test.kind);
            EXPECT_EQ(runtime->folder, *test.found);
            // An installed runtime's version is also the last part of its folder: for a path that
            // ends in 131.0.2903.70 filename() gives the whole "131.0.2903.70".
            EXPECT_EQ(runtime->version,
                      test.kind == WebView2RuntimeKind::installed ? test.found->filename().wstring() : L"");
            // Always the x64 library, the one that put writes.
            EXPECT_EQ(runtime->library, *test.found / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        } else if (test.found) {
            // A case that expected a folder and got none still goes on to the removal below.
            ADD_FAILURE() << "nothing found";
        } else {
            EXPECT_FALSE(runtime) << "found one in " << runtime->folder;
        }
        // Must come before the next case: a machine key left behind would be found ahead of the
        // user's folder that many of them expect.
        for (const auto& place : test.places)
            remove(place);
    }
    // The relative cases put their files beside the test program. remove took the last folder,
    // such as "fixed", and these two lines take the parents it left, "runtime" and "Microsoft".
    std::filesystem::remove_all(program_folder / L"runtime");
    std::filesystem::remove_all(program_folder / L"Microsoft");
    // A runtime found now would mean that a value and its files outlived their case, and that
    // later cases may have passed or failed because of it.
    EXPECT_FALSE(find_webview2_runtime()) << "the cases cleaned up after themselves";
}
