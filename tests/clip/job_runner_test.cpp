#include "clip_fixture.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillory;
using clip_test::ClipApp;
namespace fs = std::filesystem;

namespace {

// An engine that runs until the test lets it go (a file "release" in the home folder) or it is
// terminated, which it reports with a line and a file named after its first clip id.
const std::string waiting_engine = R"(trap 'echo got-term; : > "$HOME/got-term-$3"; exit 0' TERM
echo "started $3"
while [ ! -e "$HOME/release" ]; do sleep 0.02; done
echo released
)";

} // namespace

TEST(JobRunner, RelaysEachLineWithoutItsEndingThenDone) {
    ClipApp clip(R"(printf 'crlf\r\nlf\n\n'; printf 'tab\there \xc3\xa9 "q" \\ cr\r' )");
    clip.start();
    ASSERT_TRUE(clip.run("r1", {"check"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r1")));
    EXPECT_EQ(clip.payloads(),
              (std::vector<nlohmann::json>{
                  ClipApp::line("r1", "crlf"), ClipApp::line("r1", "lf"), ClipApp::line("r1", ""),
                  ClipApp::line("r1", "tab\there \xc3\xa9 \"q\" \\ cr\r"), ClipApp::done("r1")}));
}

TEST(JobRunner, StopsRelayingAtALineThatIsNotUtf8) {
    // The engine keeps writing after the bad line; it must still end (a broken pipe) and report done.
    ClipApp clip(R"(echo before; printf 'bad \xff\xfe\n'; echo after; yes filler | head -c 5000000)");
    clip.start();
    ASSERT_TRUE(clip.run("r1", {"check"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r1")));
    EXPECT_EQ(clip.payloads(),
              (std::vector<nlohmann::json>{ClipApp::line("r1", "before"), ClipApp::done("r1")}));
}

TEST(JobRunner, StartsTheLauncherWithTheCheckedWordsInputAndKitValue) {
    ClipApp clip(
        R"sh(echo "args $*"; echo "launcher $0"; echo "kit [$QUILLORY_KIT]"; echo "input $(cat)")sh");
    clip.start();
    auto launcher = (clip.home().kit_folder() / "clip.sh").string();

    ASSERT_TRUE(clip.run("r1", {"finish", "abcd", "--picks", "-"}, R"([{"id":"c1"}])").ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r1")));
    EXPECT_EQ(clip.lines("r1"),
              (std::vector<std::string>{"args finish abcd --picks -", "launcher " + launcher, "kit []",
                                        R"(input [{"id":"c1"}])"}));

    // A complete tool kit is handed over by its folder; a video the user chose arrives as --src.
    auto tool_kit = clip.home().path() / "data/dev.quillory.desktop/tools/clipping-2";
    for (const char* part : {"speech/whisper-cli", "bin/ffmpeg", "python/bin/python3"})
        test_support::write_file(tool_kit / part, "#!/bin/sh\n");
    clip.running().platform().queue_open_answer(fs::path("/videos/two words.mov"));
    auto pick = clip.call("clip_pick");
    ASSERT_TRUE(pick.ok());
    ASSERT_TRUE(clip.run("r2", {"look", "--pick", (*pick)["id"]}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r2")));
    EXPECT_EQ(clip.lines("r2"),
              (std::vector<std::string>{"args look --src /videos/two words.mov", "launcher " + launcher,
                                        "kit [" + tool_kit.string() + "]", "input "}));
}

TEST(JobRunner, RefusedLinesAndFailedStartsStartNothing) {
    ClipApp clip("echo should-not-run");
    clip.options().bash = "/nonexistent/bash";
    clip.start();
    EXPECT_EQ(clip.run("r1", {"look", "--src", "/etc/passwd"}).error().text, "that is not a clipping job");
    EXPECT_EQ(clip.run("r1", {"look", "--pick", "0123456789abcdef0123456789abcdef"}).error().text,
              "choose the video again");
    // Checked first, then the kit is written, then the start fails with the system's text.
    EXPECT_FALSE(fs::exists(clip.home().kit_folder()));
    EXPECT_EQ(clip.run("r1", {"check"}).error().text, "No such file or directory");
    EXPECT_TRUE(fs::exists(clip.home().kit_folder() / "clip.sh"));
    EXPECT_TRUE(clip.payloads().empty());
}

TEST(JobRunner, RunsAtMostFourEnginesAtOnce) {
    ClipApp clip(waiting_engine);
    clip.start();
    for (std::string number : {"1", "2", "3", "4"}) {
        ASSERT_TRUE(clip.run("r" + number, {"media", "abcd", "c" + number}).ok());
        ASSERT_TRUE(clip.wait_for(ClipApp::line("r" + number, "started c" + number)));
    }
    EXPECT_EQ(clip.run("r5", {"media", "abcd", "c5"}).error().text,
              "Clipping is still busy with something else");

    ASSERT_TRUE(clip.call("clip_stop", {{"run", "r2"}}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r2")));
    EXPECT_EQ(clip.lines("r2").back(), "got-term");
    ASSERT_TRUE(clip.run("r5", {"media", "abcd", "c5"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::line("r5", "started c5")));

    // An empty run id reaches every engine.
    EXPECT_TRUE(clip.call("clip_stop", {{"run", ""}}).ok());
    for (const char* run : {"r1", "r3", "r4", "r5"}) {
        ASSERT_TRUE(clip.wait_for(ClipApp::done(run))) << run;
        EXPECT_EQ(clip.lines(run).back(), "got-term") << run;
    }
}

TEST(JobRunner, StopWithAnUnknownRunIdDoesNothing) {
    ClipApp clip(waiting_engine);
    clip.start();
    ASSERT_TRUE(clip.run("r1", {"media", "abcd", "c1"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::line("r1", "started c1")));
    auto answer = clip.call("clip_stop", {{"run", "r9"}});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, nullptr);

    // Any kill has been sent by the time clip_stop answers, so an engine it reached ends by its trap
    // before it can see the release.
    test_support::write_file(clip.home().path() / "release", "");
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r1")));
    EXPECT_FALSE(fs::exists(clip.home().path() / "got-term-c1"));
    EXPECT_EQ(clip.lines("r1"), (std::vector<std::string>{"started c1", "released"}));
}

TEST(JobRunner, TwoJobsUnderOneRunIdShareTheNewerEntry) {
    ClipApp clip(waiting_engine);
    clip.start();
    ASSERT_TRUE(clip.run("same", {"media", "abcd", "c1"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::line("same", "started c1")));
    ASSERT_TRUE(clip.run("same", {"media", "abcd", "c2"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::line("same", "started c2")));

    // The entry holds the second engine; once it ends and removes the entry, the first is out of reach.
    ASSERT_TRUE(clip.call("clip_stop", {{"run", "same"}}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("same")));
    EXPECT_TRUE(fs::exists(clip.home().path() / "got-term-c2"));
    ASSERT_TRUE(clip.call("clip_stop", {{"run", "same"}}).ok());
    ASSERT_TRUE(clip.call("clip_stop", {{"run", ""}}).ok());

    test_support::write_file(clip.home().path() / "release", "");
    ASSERT_TRUE(clip.wait_for(ClipApp::done("same"), 2));
    EXPECT_FALSE(fs::exists(clip.home().path() / "got-term-c1"));
    EXPECT_EQ(clip.lines("same"),
              (std::vector<std::string>{"started c1", "started c2", "got-term", "released"}));
}

TEST(JobRunner, ExitStopsEveryRunningEngineAndEmptiesTheTable) {
    ClipApp clip(waiting_engine);
    // A kill that notes each use before doing the real thing.
    auto kill_log = clip.home().path() / "kills";
    auto recorder = clip.home().path() / "kill.sh";
    test_support::write_file(recorder, "#!/bin/bash\necho \"$*\" >> '" + kill_log.string() +
                                           "'\nexec /bin/kill \"$@\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    clip.options().kill = recorder;
    clip.start();
    ASSERT_TRUE(clip.run("r1", {"media", "abcd", "c1"}).ok());
    ASSERT_TRUE(clip.run("r2", {"media", "abcd", "c2"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::line("r1", "started c1")));
    ASSERT_TRUE(clip.wait_for(ClipApp::line("r2", "started c2")));

    EXPECT_EQ(clip.running().stop(), 0);
    ASSERT_TRUE(test_support::eventually([&] {
        return fs::exists(clip.home().path() / "got-term-c1") &&
               fs::exists(clip.home().path() / "got-term-c2");
    }));
    auto kills = test_support::read_file(kill_log);
    EXPECT_EQ(std::count(kills.begin(), kills.end(), '\n'), 2) << kills;
    EXPECT_EQ(kills.rfind("-TERM ", 0), 0u) << kills;
    // Nothing is left in the table for a second stop to reach.
    clip.running().app().state<clip::Clip>().stop_all();
    EXPECT_EQ(test_support::read_file(kill_log), kills);
}

TEST(JobRunner, RestoresChangedKitFilesAndLeavesMatchingOnesAlone) {
    ClipApp clip("echo ran");
    clip.add_kit_file("engine.py", "print('engine')\n");
    clip.add_kit_file("Inter-Bold.ttf", std::string("\0\1\2font", 7));
    clip.start();
    ASSERT_TRUE(clip.run("r1", {"check"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r1")));
    auto kit = clip.home().kit_folder();
    EXPECT_EQ(test_support::read_file(kit / "clip.sh"), "echo ran");
    EXPECT_EQ(test_support::read_file(kit / "Inter-Bold.ttf"), std::string("\0\1\2font", 7));

    // One file changed, one a folder's name, one left as it was with an old time to show it was kept.
    test_support::write_file(kit / "engine.py", "print('tampered')\n");
    fs::remove(kit / "Inter-Bold.ttf");
    fs::create_directory(kit / "Inter-Bold.ttf");
    auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(kit / "clip.sh", old_time);
    EXPECT_EQ(clip.run("r2", {"check"}).error().text, "Is a directory");
    EXPECT_EQ(test_support::read_file(kit / "engine.py"), "print('engine')\n");

    fs::remove(kit / "Inter-Bold.ttf");
    ASSERT_TRUE(clip.run("r3", {"check"}).ok());
    ASSERT_TRUE(clip.wait_for(ClipApp::done("r3")));
    EXPECT_EQ(test_support::read_file(kit / "Inter-Bold.ttf"), std::string("\0\1\2font", 7));
    EXPECT_EQ(fs::last_write_time(kit / "clip.sh"), old_time);
}
