#include "tool_pack_fixture.h"

#include "base/json_writer.h"
#include "support/eventually.h"
#include "support/whole_file.h"
#include "tools/tools.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace quillory;
using test_support::ToolPackTest;

namespace {

constexpr const char* connection_text = "the download stopped. Check your internet connection and try again";
constexpr const char* damaged_text = "the download was damaged. Try again";

// Pads the number to two digits, so 5 gives /download/tools/clipping-2-05, which ends in the file
// name that the fixture's piece_path builds.
std::string piece_request(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "/download/tools/clipping-2-%02d", number);
    return name;
}

std::vector<std::string> all_piece_requests() {
    std::vector<std::string> paths;
    for (int number = 0; number < 12; ++number)
        paths.push_back(piece_request(number));
    return paths;
}

// Waits for a file that another process writes.
bool appears(const fs::path& path) {
    return test_support::eventually([&] { return fs::exists(path); });
}

} // namespace

TEST_F(ToolPackTest, ACompleteDownloadInstallsTheKitAndOnlyItsFolderStays) {
    serve_kit_pack();
    options().curl = logging_stand_in("curl");
    auto tools = tools_folder();
    // The neighbours of the new kit try the cleanup: clipping-1 and clipping-old are folders that
    // must go. The folder without a dash, the plain file clipping-x and the folder whose name
    // holds the byte 0xff, which is not valid UTF-8, must stay.
    fs::create_directories(tools / "clipping-1/bin");
    std::ofstream(tools / "clipping-1/bin/ffmpeg") << "old";
    fs::create_directories(tools / "clipping-old");
    fs::create_directories(tools / "clipping");
    fs::create_directories(tools / "clipping-\xff");
    std::ofstream(tools / "clipping-x") << "a plain file";
    start_app();

    auto answer = call("get");
    EXPECT_EQ(base::write_json(answer), R"({"busy":true,"have":false,"id":"clip","room":432138817,"size":)" +
                                            std::to_string(pack_size()) + "}");
    auto end = wait_for_end_report();
    EXPECT_EQ(base::write_json(end), R"({"error":null,"have":true,"id":"clip"})");

    auto all = reports();
    // The last report is the end report, so 13 means at least twelve progress reports. The loop
    // below leaves the last one out, as it has no "got" or "size".
    ASSERT_GE(all.size(), 13u);
    EXPECT_EQ(all.back(), end);
    std::uint64_t last_got = 0;
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        EXPECT_EQ(all[i]["id"], "clip");
        EXPECT_EQ(all[i]["size"], pack_size());
        EXPECT_GE(all[i]["got"].get<std::uint64_t>(), last_got);
        last_got = all[i]["got"];
    }
    // The bytes are counted over the whole pack, not per piece, so the last progress report
    // reaches the full size.
    EXPECT_EQ(last_got, pack_size());

    EXPECT_EQ(requests(), all_piece_requests());
    auto curl_arguments = log_lines("curl");
    ASSERT_EQ(curl_arguments.size(), 12u * 15u);
    std::vector<std::string> first(curl_arguments.begin(), curl_arguments.begin() + 15);
    EXPECT_EQ(first,
              (std::vector<std::string>{"-q", "-sf", "--retry", "3", "--connect-timeout", "20",
                                        "--speed-limit", "1000", "--speed-time", "60", "--max-filesize",
                                        "26214400", "-o", (tools / "downloading/piece").string(),
                                        options().frontend_origin + piece_request(0)}));

    // speech/model.bin is not one of the three programs a kit needs; it shows that the rest of the
    // pack was unpacked too.
    for (const char* program : {"speech/whisper-cli", "bin/ffmpeg", "python/bin/python3", "speech/model.bin"})
        EXPECT_TRUE(fs::is_regular_file(tools / "clipping-2" / program)) << program;
    for (const char* gone : {"clipping-1", "clipping-old", "downloading"})
        EXPECT_FALSE(fs::exists(tools / gone)) << gone;
    for (const char* kept : {"clipping", "clipping-x", "clipping-\xff"})
        EXPECT_TRUE(fs::exists(tools / kept)) << kept;
    EXPECT_EQ(call("state")["busy"], false);
    EXPECT_EQ(call("state")["have"], true);
}

TEST_F(ToolPackTest, TheDemonstrationPackInstallsAKitThatRuns) {
    serve_demonstration_pack();
    start_app();
    call("get");
    EXPECT_EQ(wait_for_end_report()["error"], nullptr);
    auto kit = tools_folder() / "clipping-2";
    // A program that could not be run gives -1, which the checks for 0 cannot take for success.
    auto exit_status = [](const fs::path& program, std::vector<std::string> arguments) {
        auto status = base::run_process({program, std::move(arguments), false, false, {}});
        return status.ok() ? *status : -1;
    };
    EXPECT_EQ(exit_status(kit / "bin/ffmpeg", {"-version"}), 0);
    // With -I Python ignores its environment variables and the user's own package folder, so the
    // imports cannot succeed through the settings of whoever runs the test.
    EXPECT_EQ(exit_status(kit / "python/bin/python3", {"-I", "-c", "import cv2, numpy"}), 0);
}

TEST_F(ToolPackTest, GetTwiceStartsOneDownload) {
    serve_kit_pack();
    // The pack is a little over 1,200,000 bytes, so a piece is about 98 KiB. At 0.005 seconds per
    // KiB it takes about half a second, which leaves time for the second get to arrive during the
    // download.
    set_piece_mode(0, "slow 0.005");
    start_app();
    EXPECT_EQ(call("get")["busy"], true);
    EXPECT_EQ(call("get")["busy"], true);
    EXPECT_EQ(wait_for_end_report()["error"], nullptr);
    // A second download would fetch the pieces again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(requests(), all_piece_requests());
    // Progress reports have no "error" member, so adding up the bools counts the end reports.
    int end_reports = 0;
    for (const auto& report : reports())
        end_reports += report.contains("error");
    EXPECT_EQ(end_reports, 1);
}

TEST_F(ToolPackTest, AMissingPieceEndsTheDownloadAndLeavesNoDownloadFolder) {
    serve_kit_pack();
    fs::remove(piece_path(5));
    start_app();
    call("get");
    auto end = wait_for_end_report();
    EXPECT_EQ(end["error"], connection_text);
    EXPECT_EQ(end["have"], false);
    // The download gives up at the piece that fails, so nothing is asked for after piece 5.
    EXPECT_EQ(requests().back(), piece_request(5));
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
}

TEST_F(ToolPackTest, ADamagedPackIsNotUnpacked) {
    serve_kit_pack();
    // The logging tar makes it possible to show at the end that tar was never started.
    options().tar = logging_stand_in("tar");
    auto good_digest = options().pack_sha256;
    const std::string good_last_piece = test_support::read_file(piece_path(11));
    struct Case {
        const char* name;
        bool short_by_one;
        bool digest_off_by_one_character;
    };
    for (const Case& damage : {Case{"one byte short", true, false}, Case{"digest differs", false, true}}) {
        SCOPED_TRACE(damage.name);
        // Both the piece and the digest are put back in every round, so each case has one kind of
        // damage: the second has the right size again and differs in the digest alone.
        std::ofstream(piece_path(11), std::ios::binary)
            << (damage.short_by_one ? good_last_piece.substr(0, good_last_piece.size() - 1)
                                    : good_last_piece);
        options().pack_sha256 = good_digest;
        // A '0' becomes '1' and any other character becomes '0', so the digest surely changes and
        // stays 64 hex digits long.
        if (damage.digest_off_by_one_character)
            options().pack_sha256[17] = options().pack_sha256[17] == '0' ? '1' : '0';
        // A new app begins with no reports, so the wait below cannot find the end report of the
        // round before.
        start_app();
        call("get");
        auto end = wait_for_end_report();
        EXPECT_EQ(end["error"], damaged_text);
        EXPECT_EQ(end["have"], false);
        EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
        EXPECT_FALSE(fs::exists(tools_folder() / "clipping-2"));
    }
    // A tar that never ran leaves no log, and a missing log reads as no lines.
    EXPECT_TRUE(log_lines("tar").empty());
}

TEST_F(ToolPackTest, StopEndsAPieceThatStallsAndKeepsTheKit) {
    serve_kit_pack();
    // The piece never finishes by itself, so only a Stop that cuts it short ends the download well
    // (curl's speed limit would end it with an error, a minute on).
    set_piece_mode(2, "stall");
    // With a kit already in place, "have" is true from the start and must still be true after the
    // stop.
    write_kit(tools_folder() / "clipping-2");
    start_app();
    EXPECT_EQ(call("get")["have"], true);
    // The page sees the bytes of the stalled piece arrive, beyond the two finished pieces.
    const auto two_pieces = 2 * (pack_size() / 12);
    // Pieces 0 and 1 hold pack_size() / 12 bytes each, rounded down, so a higher count must
    // include bytes of piece 2. If no report fits, wait_for_report answers null, and the test ends
    // here.
    ASSERT_NE(wait_for_report([&](const nlohmann::json& report) {
                  return report.contains("got") && report["got"].get<std::uint64_t>() > two_pieces;
              }),
              nullptr);
    // Stop only asks the download to end. The answer still says busy, and the end report follows
    // later.
    EXPECT_EQ(call("stop")["busy"], true);
    auto end = wait_for_end_report();
    EXPECT_EQ(base::write_json(end), R"({"error":"","have":true,"id":"clip"})");
    EXPECT_TRUE(fs::is_regular_file(tools_folder() / "clipping-2/bin/ffmpeg"));
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
}

TEST_F(ToolPackTest, StopDuringTheUnpackKeepsTheKitOfBefore) {
    serve_kit_pack();
    // This tar, once started, waits for the test to have pressed Stop.
    auto tar = stand_in("tar", "touch \"$0.began\"\nwhile [ ! -e \"$0.go\" ]; do sleep 0.01; done\n"
                               "exec /usr/bin/tar \"$@\"");
    options().tar = tar;
    write_kit(tools_folder() / "clipping-2");
    // The file "before" is not in the pack, and speech/model.bin is not in the old kit. Together
    // they tell afterwards which of the two kits is in place.
    std::ofstream(tools_folder() / "clipping-2/before") << "the kit of before";
    start_app();
    call("get");
    EXPECT_TRUE(appears(tar.string() + ".began"));
    EXPECT_EQ(call("stop")["busy"], true);
    // tar may go on only after Stop has been answered, so the stop surely falls within the unpack.
    std::ofstream(tar.string() + ".go").close();
    EXPECT_EQ(base::write_json(wait_for_end_report()), R"({"error":"","have":true,"id":"clip"})");
    EXPECT_TRUE(fs::is_regular_file(tools_folder() / "clipping-2/before"));
    EXPECT_FALSE(fs::exists(tools_folder() / "clipping-2/speech/model.bin"));
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
}

TEST_F(ToolPackTest, StopWithNothingRunningStaysSetUntilTheNextGet) {
    serve_kit_pack();
    auto& running = start_app();
    EXPECT_EQ(base::write_json(call("stop")),
              R"({"busy":false,"have":false,"id":"clip","room":432138817,"size":)" +
                  std::to_string(pack_size()) + "}");
    // With no download running, nothing takes notice of the request. The next get has to clear it,
    // or its download would end with the empty error of a stop instead of null.
    EXPECT_TRUE(running.app().state<tools::Tools>().stop_requested());
    call("get");
    auto end = wait_for_end_report();
    EXPECT_EQ(end["error"], nullptr);
    EXPECT_EQ(end["have"], true);
}

TEST_F(ToolPackTest, APackTarCannotReadGivesTheUnpackText) {
    // serve_pack takes the size and digest from these same bytes, so both checks pass and the
    // failure comes from tar.
    serve_pack(std::string(5000, 'x'));
    start_app();
    call("get");
    auto end = wait_for_end_report();
    EXPECT_EQ(end["error"], "the tool could not be unpacked. Check that there is free space on this Mac");
    EXPECT_EQ(end["have"], false);
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
    EXPECT_FALSE(fs::exists(tools_folder() / "clipping-2"));
}

TEST_F(ToolPackTest, APieceOverTheLimitIsRefusedAlsoWithoutALength) {
    serve_kit_pack();
    {
        // 26 MiB are 27262976 bytes, more than the 26214400 (25 MiB) that curl is given as
        // --max-filesize.
        std::ofstream big(piece_path(1), std::ios::binary);
        std::string mebibyte(1 << 20, 'z');
        for (int i = 0; i < 26; ++i)
            big << mebibyte;
    }
    // An endless piece ends only by the program's own watch: curl holds just announced lengths to
    // its limit.
    for (const char* mode : {"plain", "chunked", "endless"}) {
        SCOPED_TRACE(mode);
        set_piece_mode(1, mode);
        start_app();
        call("get");
        // A piece that is too large ends with the same text as a lost connection, not with the one
        // for a damaged pack.
        EXPECT_EQ(wait_for_end_report()["error"], connection_text);
        EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
    }
}

TEST_F(ToolPackTest, RemoveDeletesTheKitUnlessADownloadRuns) {
    serve_kit_pack();
    // At one second per KiB the first piece takes over a minute and a half, so the download is
    // surely still running when remove is refused.
    set_piece_mode(0, "slow 1");
    start_app();
    // Nothing to delete is no error.
    EXPECT_EQ(call("remove")["have"], false);

    write_kit(tools_folder() / "clipping-2");
    EXPECT_EQ(call("state")["have"], true);
    call("get");
    EXPECT_EQ(call_error("remove"), "Clipping is still downloading");
    call("stop");
    // Remove is refused while the download runs, and Stop does not wait for its end, so the test
    // has to.
    EXPECT_EQ(wait_for_end_report()["error"], "");

    auto removed = call("remove");
    EXPECT_EQ(removed["have"], false);
    EXPECT_EQ(removed["busy"], false);
    EXPECT_FALSE(fs::exists(tools_folder() / "clipping-2"));
}

TEST_F(ToolPackTest, HaveNeedsFfmpegToBeAFile) {
    auto kit = tools_folder() / "clipping-2";
    write_kit(kit);
    // The file has to go first, as a folder cannot be created where a file of that name exists.
    fs::remove(kit / "bin/ffmpeg");
    fs::create_directories(kit / "bin/ffmpeg");
    start_app();
    EXPECT_EQ(call("state")["have"], false);
}

// Other capitals, a trailing space and the empty string are neither trimmed nor folded into a
// known op.
TEST_F(ToolPackTest, OpsAreComparedExactly) {
    start_app();
    for (const char* op : {"", "Get", "get ", "STATE", "delete", "unknown"})
        EXPECT_EQ(call_error(op), "unknown") << op;
}

TEST_F(ToolPackTest, OnlyAMacOSBelow15IsRefused) {
    // A curl that does not exist lets the accepted versions end at once, and its error text shows
    // that the download did get started.
    options().curl = "/nonexistent/curl";
    struct Case {
        const char* output;
        bool refused;
    };
    // Output that is no version number, be it empty or a word, does not stop the download; only a
    // version known to be below 15 does.
    for (const Case& version : {Case{"14.7.1", true}, Case{"15.0", false}, Case{"26.1", false},
                                Case{"", false}, Case{"Darwin", false}}) {
        SCOPED_TRACE(version.output);
        // SetUp already points the sw_vers option at this path, so writing the script is enough,
        // and each round replaces the one before.
        stand_in("sw_vers", std::string("printf '%s\\n' '") + version.output + "'");
        start_app();
        if (version.refused) {
            EXPECT_EQ(call_error("get"), "Clipping needs macOS 15 or newer");
            EXPECT_EQ(call("state")["busy"], false);
            // Gives a download started by mistake time to send a report before the check that
            // there are none.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_TRUE(reports().empty());
        } else {
            call("get");
            auto end = wait_for_end_report();
            EXPECT_EQ(end["error"], "No such file or directory");
            EXPECT_EQ(end["have"], false);
            EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
        }
    }
}

TEST_F(ToolPackTest, NoSwVersAndNoCurlEndWithTheSystemsText) {
    options().curl = "/nonexistent/curl";
    start_app();
    call("get");
    auto end = wait_for_end_report();
    EXPECT_EQ(base::write_json(end), R"({"error":"No such file or directory","have":false,"id":"clip"})");
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
}

TEST_F(ToolPackTest, AnUnknownDataFolderFailsRemoveAndEndsTheDownload) {
    // The same missing folder shows in two ways: remove fails in its direct answer, while get
    // answers normally and the text arrives in the end report.
    options().app_data_folder = [] { return std::optional<fs::path>(); };
    start_app();
    const std::string text = "the application data folder cannot be determined (HOME is not set)";
    EXPECT_EQ(call_error("remove"), text);
    EXPECT_EQ(call("get")["have"], false);
    auto end = wait_for_end_report();
    EXPECT_EQ(end["error"], text);
    EXPECT_EQ(end["have"], false);
}

TEST_F(ToolPackTest, ClosingTheWindowStopsARunningDownload) {
    serve_kit_pack();
    set_piece_mode(3, "slow 1");
    // The reference is still used after stop_app. That works because the fixture keeps stopped
    // apps until TearDown.
    auto& tools = start_app().app().state<tools::Tools>();
    call("get");
    // Waits until the slow piece has been asked for, so that the window closes in the middle of
    // it.
    wait_for_request(piece_request(3));
    EXPECT_EQ(stop_app(), 0);
    // Exit waits about a second, not for the piece, which would take over a minute at this speed: the
    // server never got to its end.
    EXPECT_EQ(ended_slow_pieces(), std::vector<std::string>{});
    // The download ends at its next poll; on a busy machine that may come after the exit's wait.
    EXPECT_TRUE(test_support::eventually([&] { return !tools.busy(); }));
    EXPECT_FALSE(fs::exists(tools_folder() / "downloading"));
}
