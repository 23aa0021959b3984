// Clipping on file systems that fill up: an upload that could not be written whole is not worked on,
// and an export that cannot be saved leaves nothing half-written beside the clips saved before it.

#include "base/base64.h"
#include "clip_job.h"
#include "outcomes.h"
#include "small_disk.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

using namespace quillory;
using clip_test::ClipApp;
using fault_test::disk_full;
using fault_test::error_of;
using fault_test::names_in;
using fault_test::SmallDisk;
namespace fs = std::filesystem;

namespace {} // namespace

TEST(FullDiskClip, AnUploadCutShortByAFullDiskIsNotPrepared) {
    ClipApp clip;
    fault_test::prepare_engine(clip, clip.home().path() / "bin");
    // The small disk covers only the folder of the jobs; the video is made outside it and takes
    // none of its 4 MiB.
    SmallDisk disk(clip.home().path() / "Library/Caches/Quillory/clipping", 4 << 20);
    auto video =
        test_support::read_file(fault_test::make_video(clip.home().path() / "talk.mp4", 12, "320x240"));
    clip.start();

    // The first half goes in while there is room, so the disk fills in the middle of an upload
    // that began well.
    const std::string head = video.substr(0, video.size() / 2);
    ASSERT_TRUE(
        clip.call("clip_put", {{"job", "upload-job"}, {"data", base::base64_encode(head)}, {"first", true}})
            .ok());
    disk.fill();
    auto tail = clip.call(
        "clip_put",
        {{"job", "upload-job"}, {"data", base::base64_encode(video.substr(head.size()))}, {"first", false}});
    EXPECT_EQ(error_of(tail), disk_full);

    // With room again, the run cannot fail for want of space, so the error below must come from
    // the upload itself.
    disk.make_room();
    ASSERT_TRUE(clip.run("prepare-upload", {"prepare", "upload-job", "--sent"}).ok());
    EXPECT_EQ(fault_test::last_message(clip, "prepare-upload"),
              fault_test::error_line("the video is not there any more"));
    // The video's index is at its front, so the half that arrived could be read as a video; a
    // "source" message would show that it was.
    for (const auto& message : fault_test::messages(clip, "prepare-upload"))
        EXPECT_NE(message["t"], "source") << "the half video was read";
}

TEST(FullDiskClip, AnExportThatCannotBeSavedLeavesOnlyTheClipsSavedBefore) {
    ClipApp clip;
    fault_test::prepare_engine(clip, clip.home().path() / "bin");
    auto source = fault_test::make_video(clip.home().path() / "talk.mp4", 20, "640x360");
    fault_test::write_finished_job(clip.home().job_folder("export-job"), source, {{1, 5}, {6, 10}});
    // Only the folder the exports go to can fill up; the source and the prepared job lie outside
    // it.
    SmallDisk disk(clip.home().path() / "Movies/Quillory Clips", 64 << 20);
    clip.start();

    ASSERT_TRUE(clip.run("export", {"export", "export-job", "c1", "c2", "--out", "auto"}).ok());
    // The disk fills while the second clip is being made.
    ASSERT_TRUE(fault_test::wait_for_message(clip, "export", "saved"));
    disk.fill();
    EXPECT_EQ(fault_test::last_message(clip, "export", std::chrono::seconds(300)),
              fault_test::error_line(std::string("the clip could not be exported: ") + disk_full));
    std::vector<nlohmann::json> saved;
    for (const auto& message : fault_test::messages(clip, "export")) {
        if (message["t"] == "saved")
            saved.push_back(message);
    }
    // Ends the test unless exactly one clip was saved, since saved[0] is read below.
    ASSERT_EQ(saved.size(), 1u);
    auto destination = disk.folder() / "My talk";
    // The folder carries the job's name. The whole listing is compared, so a partial second clip
    // or a leftover temporary file would show.
    EXPECT_EQ(names_in(destination), std::vector<std::string>{"01 Moment 1.mp4"});
    // The size reported when the clip was saved must still hold after the later failure.
    EXPECT_EQ(fs::file_size(destination / "01 Moment 1.mp4"), saved[0]["size"].get<std::uint64_t>());
}
