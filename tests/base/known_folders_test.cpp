// The Windows folders and error texts come from the system: the known folders of the user's profile,
// roaming application data and Downloads, and FormatMessageW's words for an error code.

#include "base/folders.h"
#include "base/os_error.h"
#include "base/paths.h"
#include "base/text_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

using namespace quillory::base;

namespace {

std::filesystem::path known(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    EXPECT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)));
    std::filesystem::path folder(path);
    ::CoTaskMemFree(path);
    return folder;
}

TEST(KnownFolders, AreTheSystemsOwnWithTheIdentifierUnderRoamingData) {
    EXPECT_EQ(home_folder(), known(FOLDERID_Profile));
    EXPECT_EQ(app_data_folder(), known(FOLDERID_RoamingAppData) / "dev.quillory.desktop");
    EXPECT_EQ(downloads_folder(), known(FOLDERID_Downloads));
    for (const auto& folder : {home_folder(), downloads_folder()}) {
        ASSERT_TRUE(folder);
        EXPECT_TRUE(folder->is_absolute()) << path_to_utf8(*folder);
        EXPECT_TRUE(std::filesystem::is_directory(*folder)) << path_to_utf8(*folder);
    }
}

TEST(WindowsErrors, AreTheSystemsTextInUtf8WithoutTheLineBreak) {
    const std::string text = windows_error(ERROR_ACCESS_DENIED).text;
    wchar_t buffer[512];
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          ERROR_ACCESS_DENIED, 0, buffer, 512, nullptr);
    ASSERT_GT(length, 0u);
    std::wstring expected(buffer, length);
    while (!expected.empty() && (expected.back() == L'\n' || expected.back() == L'\r'))
        expected.pop_back();
    EXPECT_EQ(wide_from_utf8(text), expected);
    EXPECT_FALSE(text.empty());

    ::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(windows_error().text, windows_error(ERROR_FILE_NOT_FOUND).text);
    // A code the system has no text for still says which code it was.
    EXPECT_EQ(windows_error(0x2000ffff).text, "Windows error 536936447");
}

} // namespace
