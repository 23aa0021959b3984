// Tools killed from outside while a job or the tool kit download uses them: the work ends with the
// step's own text, the page hears the end, and nothing waits for a tool that is gone.

#include "clip_job.h"
#include "support/whole_file.h"
#include "tools/tool_pack_fixture.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quillory;
using clip_test::ClipApp;
namespace fs = std::filesystem;

namespace {

// SIGKILL cannot be caught, so the tool gets no chance to report or tidy up. A failed assertion
// leaves only this helper, and the calling test goes on.
void kill_process(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
}

} // namespace

TEST(KilledTools, WhisperKilledDuringPrepareEndsTheJobWithTheSpeechError) {
    ClipApp clip;
    auto programs = clip.home().path() / "bin";
    // A whisper-cli that never finishes by itself.
    test_support::write_file(programs / "whisper-cli", "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(programs / "whisper-cli", fs::perms::owner_all);
    fault_test::prepare_engine(clip, programs);
    auto video = fault_test::make_video(clip.home().path() / "talk.mp4", 12, "320x240");
    clip.start();
    auto pick = clip.running().app().state<clip::Clip>().add_pick(video);
    ASSERT_TRUE(pick.ok());

    ASSERT_TRUE(clip.run("prepare", {"prepare", "kill-job", "--pick", *pick}).ok());
    // The script's exec replaces the shell with sleep, so the process found under that name is the
    // tool itself and killing it leaves no shell behind.
    auto whisper = fault_test::wait_for_descendant("sleep");
    ASSERT_TRUE(whisper);
    kill_process(*whisper);
    // The command was already answered as ok when the job began; the failure arrives later, as the
    // job's last message.
    EXPECT_EQ(fault_test::last_message(clip, "prepare"),
              fault_test::error_line("the speech could not be transcribed: stopped early"));
}

TEST(KilledTools, FfmpegKilledDuringExportEndsTheJobWithTheExportError) {
    ClipApp clip;
    fault_test::prepare_engine(clip, clip.home().path() / "bin");
    // Long enough that the encode is surely still running when it is killed.
    auto source = fault_test::make_video(clip.home().path() / "talk.mp4", 90, "640x360");
    // A job written as finished lets the export run without a prepare step. The range 0 to 85 fits
    // inside the video of 90 and takes in nearly all of it, which keeps the encode long.
    fault_test::write_finished_job(clip.home().job_folder("kill-job"), source, {{0, 85}});
    clip.start();

    ASSERT_TRUE(clip.run("export", {"export", "kill-job", "c1", "--out", "auto"}).ok());
    auto ffmpeg = fault_test::wait_for_descendant("ffmpeg");
    ASSERT_TRUE(ffmpeg);
    kill_process(*ffmpeg);
    EXPECT_EQ(fault_test::last_message(clip, "export"),
              fault_test::error_line("the clip could not be exported: stopped early"));
    auto destination = clip.home().path() / "Movies/Quillory Clips/My talk";
    // is_empty throws when the folder is missing, so this asks for a folder that was made and
    // holds no partial clip.
    EXPECT_TRUE(fs::is_empty(destination));
}

class KilledCurl : public test_support::ToolPackTest {};

TEST_F(KilledCurl, CurlKilledDuringTheDownloadEndsItWithTheConnectionText) {
    serve_kit_pack();
    // The kit installed before is why the end report still says have is true after the failed
    // download.
    write_kit(tools_folder() / "clipping-2");
    // Slowing one piece keeps its curl alive long enough to be found. Waiting for the request for
    // that piece below makes the kill land in the middle of the download.
    set_piece_mode(3, "slow 5");
    start_app();

    ASSERT_EQ(call("get")["busy"], true);
    wait_for_request("/download/tools/clipping-2-03");
    auto curl = fault_test::wait_for_descendant("curl");
    ASSERT_TRUE(curl);
    kill_process(*curl);
    auto end = wait_for_end_report();
    EXPECT_EQ(end,
              (nlohmann::json{{"error", "the download stopped. Check your internet connection and try again"},
                              {"have", true},
                              {"id", "clip"}}));
    // The partial download must go while the old kit's files stay, and busy must fall back to
    // false.
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
    EXPECT_TRUE(fs::is_regular_file(tools_folder() / "clipping-2/bin/ffmpeg"));
    EXPECT_EQ(call("state")["busy"], false);
}
