// Clipping on file systems that fill up: an upload that could not be written whole is not worked on,
// and an export that cannot be saved leaves nothing half-written beside the clips saved before it.

#include "base/base64.h"
#include "clip_job.h"
#include "small_disk.h"

#include <gtest/gtest.h>

using namespace quillory_lib;
using clip_test::ClipApp;
using fault_test::SmallDisk;
namespace fs = std::filesystem;

namespace {

constexpr const char* disk_full = "No space left on device";

std::string error_of(const platform::Answer& answer) {
    return answer.ok() ? "(no error)" : answer.error().text;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FullDiskClip, AnUploadCutShortByAFullDiskIsNotPrepared) {
    ClipApp clip;
    fault_test::prepare_engine(clip, clip.home().path() / "bin");
    SmallDisk disk(clip.home().path() / "Library/Caches/Quillory/clipping", 4 << 20);
    auto video = clip_test::read_file(fault_test::make_video(clip.home().path() / "talk.mp4", 12, "320x240"));
    clip.start();

    const std::string head = video.substr(0, video.size() / 2);
    ASSERT_TRUE(
        clip.call("clip_put", {{"job", "upload-job"}, {"data", base::base64_encode(head)}, {"first", true}})
            .ok());
    disk.fill();
    auto tail = clip.call(
        "clip_put",
        {{"job", "upload-job"}, {"data", base::base64_encode(video.substr(head.size()))}, {"first", false}});
    EXPECT_EQ(error_of(tail), disk_full);

    disk.make_room();
    ASSERT_TRUE(clip.run("prepare-upload", {"prepare", "upload-job", "--sent"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("prepare-upload"), 1, std::chrono::seconds(120)));
    auto said = fault_test::messages(clip, "prepare-upload");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), (nlohmann::json{{"t", "error"}, {"message", "the video is not there any more"}}));
    for (const auto& message : said)
        EXPECT_NE(message["t"], "source") << "the half video was read";
}

TEST(FullDiskClip, AnExportThatCannotBeSavedLeavesOnlyTheClipsSavedBefore) {
    ClipApp clip;
    fault_test::prepare_engine(clip, clip.home().path() / "bin");
    auto source = fault_test::make_video(clip.home().path() / "talk.mp4", 20, "640x360");
    fault_test::write_finished_job(clip.home().job_folder("export-job"), source, {{1, 5}, {6, 10}});
    SmallDisk disk(clip.home().path() / "Movies/Quillory Clips", 64 << 20);
    clip.start();

    ASSERT_TRUE(clip.run("export", {"export", "export-job", "c1", "c2", "--out", "auto"}).ok());
    // The disk fills while the second clip is being made.
    ASSERT_TRUE(fault_test::wait_for_message(clip, "export", "saved"));
    disk.fill();
    ASSERT_TRUE(clip.wait_for(ClipApp::done("export"), 1, std::chrono::seconds(300)));

    auto said = fault_test::messages(clip, "export");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(),
              (nlohmann::json{{"t", "error"},
                              {"message", std::string("the clip could not be exported: ") + disk_full}}));
    std::vector<nlohmann::json> saved;
    for (const auto& message : said) {
        if (message["t"] == "saved")
            saved.push_back(message);
    }
    ASSERT_EQ(saved.size(), 1u);
    auto destination = disk.folder() / "My talk";
    EXPECT_EQ(names_in(destination), std::vector<std::string>{"01 Moment 1.mp4"});
    EXPECT_EQ(fs::file_size(destination / "01 Moment 1.mp4"), saved[0]["size"].get<std::uint64_t>());
}
