// The helper programs the platform starts: the browser hand-off through rundll32 and showing a file in
// Explorer, each started for real with a recorder in the helper's place, which also says whether it
// got a handle of the program.

#include "base/os_error.h"
#include "platform/win32/browser_hand_off.h"
#include "platform/win32/win32_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace quillory;
using namespace quillory::platform;
using namespace quillory::platform::win32;

namespace {

// The recorder this process started, while it runs: the helpers are started detached, so the test
// finds it among the system's processes by its parent and its name.
HANDLE running_recorder(const std::filesystem::path& recorder) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    HANDLE found = nullptr;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == nullptr;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            _wcsicmp(entry.szExeFile, recorder.filename().c_str()) == 0)
            found = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

struct RecordedHelpers : ::testing::Test {
    void SetUp() override {
        record = std::filesystem::temp_directory_path() /
                 ("quillory-record-" + std::to_string(GetCurrentProcessId()) + ".txt");
        std::filesystem::remove(record);
        SetEnvironmentVariableW(L"QUILLORY_RECORD", record.c_str());
        // A handle any child could inherit, as the program's sockets and pipes are.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        ASSERT_TRUE(CreatePipe(&probe_read, &probe_write, &inherit, 0));
        SetEnvironmentVariableW(L"QUILLORY_PROBE",
                                std::to_wstring(reinterpret_cast<std::uintptr_t>(probe_write)).c_str());
    }
    void TearDown() override {
        std::filesystem::remove(record);
        CloseHandle(probe_read);
        CloseHandle(probe_write);
    }

    // The recorder's arguments, once it has ended; nothing when it was not started or wrote none. The
    // wait has no limit of its own: a recorder that hangs is the test runner's to end.
    std::optional<std::vector<std::string>> recorded() const {
        if (HANDLE running = running_recorder(recorder)) {
            WaitForSingleObject(running, INFINITE);
            CloseHandle(running);
        }
        if (!std::filesystem::exists(record))
            return std::nullopt;
        std::ifstream file(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // Whether the recorder, which has ended, held the probe: then it left a byte in the pipe.
    bool probe_was_inherited() const {
        DWORD available = 0;
        return PeekNamedPipe(probe_read, nullptr, 0, nullptr, &available, nullptr) && available > 0;
    }

    std::filesystem::path record;
    const std::filesystem::path recorder = QUILLORY_RECORDER;
    HANDLE probe_read = nullptr;
    HANDLE probe_write = nullptr;
};

} // namespace

TEST(BrowserHandOff, OnlyHttpsAddressesGoAndEachAsOneTokenInItsNormalForm) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://www.figma.com/oauth?client_id=q&state=a#top",
         "https://www.figma.com/oauth?client_id=q&state=a#top"},
        // Spaces and quotes would end the address or start another argument; they go percent-encoded.
        {"https://example.com/a b\" --x ?q=\" y#\" z",
         "https://example.com/a%20b%22%20--x%20?q=%22%20y#%22%20z"},
        {" HTTPS://Example.COM:443/./x", "https://example.com/x"},
        // Anything the shell would open other than in a browser stays here.
        {"http://example.com/", std::nullopt},
        {"file:///C:/Windows/System32/calc.exe", std::nullopt},
        {"C:\\Windows\\System32\\calc.exe", std::nullopt},
        {"calc.exe", std::nullopt},
        {"\\\\server\\share\\program.exe", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const auto& [url, expected] : cases) {
        auto arguments = hand_off_arguments(url);
        if (!expected) {
            EXPECT_EQ(arguments, std::nullopt) << url;
            continue;
        }
        std::wstring wanted =
            L"url.dll,FileProtocolHandler " + std::wstring(expected->begin(), expected->end());
        EXPECT_EQ(arguments, wanted) << url;
    }
}

TEST_F(RecordedHelpers, TheHandOffStartsRundll32WithFileProtocolHandlerAndTheAddress) {
    Win32Platform platform({.rundll32 = recorder, .explorer = std::nullopt});
    platform.open_in_browser("https://www.figma.com/oauth?a=b c&d=\"e\"");
    auto arguments = recorded();
    ASSERT_TRUE(arguments) << "the stand-in for rundll32 was not started";
    EXPECT_FALSE(probe_was_inherited()) << "the browser's helper got a handle of the program";
    EXPECT_EQ(*arguments, (std::vector<std::string>{"url.dll,FileProtocolHandler",
                                                    "https://www.figma.com/oauth?a=b%20c&d=%22e%22"}));
}

TEST_F(RecordedHelpers, RevealStartsExplorerWithTheWholePathAfterSelect) {
    Win32Platform platform({.rundll32 = std::nullopt, .explorer = recorder});
    auto file = std::filesystem::path(L"C:\\Clips and more\\Quillory Clips\\take 1, final \u00e9.mp4");
    auto revealed = platform.reveal_file(file);
    ASSERT_TRUE(revealed) << revealed.error().text;
    auto arguments = recorded();
    ASSERT_TRUE(arguments) << "the stand-in for Explorer was not started";
    EXPECT_FALSE(probe_was_inherited()) << "Explorer got a handle of the program";
    EXPECT_EQ(*arguments, (std::vector<std::string>{
                              "/select,C:\\Clips and more\\Quillory Clips\\take 1, final \xc3\xa9.mp4"}));
}

TEST_F(RecordedHelpers, RevealAnswersTheSystemsTextWhenExplorerCannotStart) {
    auto missing = std::filesystem::temp_directory_path() / "no-such-explorer.exe";
    Win32Platform platform({.rundll32 = std::nullopt, .explorer = missing});
    auto revealed = platform.reveal_file("C:\\clip.mp4");
    ASSERT_FALSE(revealed);
    EXPECT_EQ(revealed.error(), base::windows_error(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(revealed.error().text.empty());

    // No Windows file has a quote in its name; one would end the path early.
    Win32Platform recording({.rundll32 = std::nullopt, .explorer = recorder});
    auto quoted = recording.reveal_file("C:\\a\" b.mp4");
    ASSERT_FALSE(quoted);
    EXPECT_EQ(quoted.error(), base::windows_error(ERROR_INVALID_NAME));
}
