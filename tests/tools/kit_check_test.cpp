/*
 * Checks how a kit folder's path follows from the data folder, and when a kit counts as complete:
 * one folder grows step by step until its three programs are all regular files.
 */
#include "support/temp_folder.h"
#include "tools/kit_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quillory::tools;

TEST(KitCheck, NeedsAllThreeProgramsAsRegularFiles) {
    const quillory::test_support::TempFolder temp("kit");
    const auto folder = temp.path() / "kit";
    EXPECT_EQ(tool_kit_folder("/data/app"), fs::path("/data/app/tools/clipping-2"));
    EXPECT_EQ(complete_tool_kit(folder), std::nullopt);

    for (const char* part : {"speech/whisper-cli", "bin/ffmpeg"}) {
        fs::create_directories((folder / part).parent_path());
        std::ofstream(folder / part) << "#!/bin/sh\n";
    }
    EXPECT_EQ(complete_tool_kit(folder), std::nullopt);
    // A folder where the program should be does not count.
    fs::create_directories(folder / "python/bin/python3");
    EXPECT_EQ(complete_tool_kit(folder), std::nullopt);
    // The folder python3 is empty, so fs::remove takes it away, and the stream below can then
    // create a file of that name.
    fs::remove(folder / "python/bin/python3");
    std::ofstream(folder / "python/bin/python3") << "#!/bin/sh\n";
    EXPECT_EQ(complete_tool_kit(folder), folder);
}
