// The durable replace on Windows: the move reaches the disk before the replace answers. Wine keeps no
// disk cache of its own to look at, so the test watches the call the system is asked for instead: the
// program's import of MoveFileExW is pointed at a recorder that passes the call on.

#include "saves/durable_file.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

using namespace quillory;

// The program's slot for the imported function, which every call to it goes through.
extern "C" decltype(&MoveFileExW) __imp_MoveFileExW;

namespace {

decltype(&MoveFileExW) system_move = nullptr;
std::vector<DWORD> move_flags;

BOOL WINAPI recording_move(LPCWSTR from, LPCWSTR to, DWORD flags) {
    move_flags.push_back(flags);
    return system_move(from, to, flags);
}

// Points the slot at the replacement while it lives.
class ImportSwap {
  public:
    explicit ImportSwap(decltype(&MoveFileExW) replacement) { system_move = swap(replacement); }
    ~ImportSwap() { swap(system_move); }
    ImportSwap(const ImportSwap&) = delete;
    ImportSwap& operator=(const ImportSwap&) = delete;

  private:
    static decltype(&MoveFileExW) swap(decltype(&MoveFileExW) to) {
        DWORD protection = 0;
        EXPECT_TRUE(VirtualProtect(&__imp_MoveFileExW, sizeof to, PAGE_READWRITE, &protection));
        auto previous = std::exchange(__imp_MoveFileExW, to);
        VirtualProtect(&__imp_MoveFileExW, sizeof to, protection, &protection);
        return previous;
    }
};

} // namespace

TEST(DurableFileOnWindows, TheReplaceWritesTheMoveThroughBeforeItAnswers) {
    test_support::TempFolder folder;
    const auto target = folder.path() / "places.json";
    test_support::write_file(target, "old");
    {
        ImportSwap swap(&recording_move);
        auto replaced = saves::replace_file(target, "new");
        ASSERT_TRUE(replaced) << replaced.error().text;
    }
    EXPECT_EQ(test_support::read_file(target), "new");
    ASSERT_EQ(move_flags.size(), 1u) << "the replace moved no file through MoveFileExW";
    EXPECT_EQ(move_flags[0], static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}
