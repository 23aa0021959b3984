/*
 * Runs one check with the kit built into the program, showing that its files are written out
 * unchanged and that the engine answers with a single JSON line before "done".
 */
#include "clip_fixture.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

using namespace quillory;
using clip_test::ClipApp;
namespace fs = std::filesystem;

TEST(RealEngine, WritesTheBuiltInKitAndRelaysTheCheck) {
    // No kit file is added, so start() leaves the kit option as it is.
    ClipApp clip;
    clip.start();
    ASSERT_TRUE(clip.run("first-check", {"check"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("first-check"), 1, std::chrono::seconds(60)));

    auto lines = clip.lines("first-check");
    // A second line of output fails the test here, before lines[0] is read and parsed.
    ASSERT_EQ(lines.size(), 1u);
    auto check = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(check["t"], "check");
    EXPECT_TRUE(check["missing"].is_array());
    EXPECT_TRUE(check["english"].is_boolean());
    EXPECT_EQ(clip.payloads().back(), ClipApp::done("first-check"));

    const std::pair<std::string, fs::path> sources[] = {
        {"engine.py", fs::path(QUILLORY_SOURCE_DIR) / "clipping/engine.py"},
        {"clip.sh", fs::path(QUILLORY_SOURCE_DIR) / "clipping/clip.sh"},
        {"Inter-Bold.ttf", fs::path(QUILLORY_KIT_FONT_DIR) / "Inter-Bold.ttf"},
        {"OFL-Inter.txt", fs::path(QUILLORY_KIT_FONT_DIR) / "OFL-Inter.txt"},
    };
    for (const auto& [name, source] : sources)
        EXPECT_EQ(test_support::read_file(clip.home().kit_folder() / name), test_support::read_file(source))
            << name;
}
