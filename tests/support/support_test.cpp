// The shared helpers that many tests lean on: a helper that failed quietly would pass every test that
// uses it, so each one's promise is checked here.

#include "support/eventually.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace quillory::test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TempFolder, IsAFreshFolderOfItsOwnAndGoesWithAllItHolds) {
    fs::path kept;
    {
        const TempFolder folder("support");
        const TempFolder other("support");
        kept = folder.path();
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        EXPECT_NE(kept, other.path());
        EXPECT_TRUE(kept.filename().string().starts_with("quillory-support-")) << kept;
        fs::create_directories(kept / "inner" / "deeper");
        write_file(kept / "inner" / "deeper" / "file", "bytes");
    }
    EXPECT_FALSE(fs::exists(kept)) << kept << " was left behind";
}

TEST(WholeFile, WritesAndReadsBackEveryByteAsItWas) {
    const TempFolder folder("support");
    const fs::path path = folder.path() / "made" / "on the way" / "file";
    const std::string bytes("line\r\nnext\n\0\x1a\xff end", 17);
    write_file(path, bytes);
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(fs::file_size(path), bytes.size());
    // A shorter text replaces the longer one rather than writing over its start.
    write_file(path, "short");
    EXPECT_EQ(read_file(path), "short");
    EXPECT_EQ(read_file(folder.path() / "missing"), "");
}

TEST(Eventually, WaitsForAConditionThatComesToHoldAndGivesUpOnOneThatDoesNot) {
    int looks = 0;
    EXPECT_TRUE(eventually([&] { return ++looks == 5; }));
    EXPECT_EQ(looks, 5);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(eventually([] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

} // namespace
} // namespace quillory::test_support
