/*
 * Drives the commands save_pick and save_write through a running app and checks their answers, the
 * files on disk and the table of places. A pick turns the path chosen in the dialog into an id;
 * writes name that id and send Base64 chunks, which collect in a temporary file beside the target
 * and replace it with the last chunk. The time recorded after a complete write lets automatic
 * saves notice that another program has changed the target. The tests build on this order: start
 * the app, pick, then write.
 */
#include "base/base64.h"
#include "base/os_error.h"
#include "saves/install.h"
#include "saves/places_file.h"
#include "saves/save_write.h"
#include "support/running_app.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace quillory;
using namespace quillory::saves;
using test_support::read_file;
using test_support::write_file;

namespace {

// Gives the time in the unit of a place's `wrote`, rounded down: 5 s and 123456789 ns become 5123.
// Rounding in any other way would make the comparisons with the table fail now and then.
std::uint64_t modified_ms(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

// Another program touching the file: new content and a clearly different time.
void touch_elsewhere(const std::filesystem::path& path) {
    write_file(path, "edited elsewhere");
    // The fixed time lies far in the past, because a fresh one could fall into the same
    // millisecond as the app's own write and go unnoticed.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// One temporary folder holds both the app's data and the targets. The app is declared after the
// folder, so it is destroyed first and does not outlive its files.
class SaveCommands : public ::testing::Test {
  protected:
    // The default options lead to a data folder below XDG_DATA_HOME, so the variable has to be set
    // before start().
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", m_folder.path().c_str(), 1);
        m_data = m_folder.path() / "dev.quillory.desktop";
    }

    // Not part of SetUp, so that a test can first put a table into the data folder or choose its
    // own options.
    void start(SavesOptions options = {}) {
        install(m_running.app(), std::move(options));
        m_running.start();
    }

    // Picks the target in the dialog and answers the save id.
    std::string pick(const std::filesystem::path& target, const std::string& suggested = "file.txt") {
        m_running.platform().queue_save_answer(target);
        auto answer = m_running.call("save_pick", {{"name", suggested}});
        EXPECT_TRUE(answer.ok());
        return answer.ok() ? answer->at("id").get<std::string>() : "";
    }

    // Answers the result unchecked, because many tests expect a refusal.
    platform::Answer write(const std::string& id, const std::string& bytes, bool first, bool last,
                           bool automatic = false) {
        return m_running.call("save_write", {{"id", id},
                                             {"data", base::base64_encode(bytes)},
                                             {"first", first},
                                             {"last", last},
                                             {"auto", automatic}});
    }

    // Reads the file rather than the app's memory, so the tests see what the next run would load.
    SavePlaces places_on_disk() const { return parse_places(read_file(m_data / "save-places.json")); }

    std::filesystem::path target(const std::string& name) const { return m_folder.path() / name; }

    test_support::TempFolder m_folder;
    std::filesystem::path m_data;
    test_support::RunningApp m_running;
};

std::string error_of(const platform::Answer& answer) {
    // The placeholder makes an unexpected success fail as a readable difference between two texts.
    return answer.ok() ? "(no error)" : answer.error().text;
}

} // namespace

TEST_F(SaveCommands, PickProposesTheCleanedNameAndRemembersTheChoice) {
    start();
    // Taken before the pick, so the recorded `at` can be checked against a lower bound without
    // knowing its exact value.
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    m_running.platform().queue_save_answer(target("report.pdf"));
    // The slash, the colon and the backslash each become a space and the outer spaces go, which
    // gives "Q3 plan v2 final.pdf" as the proposal.
    auto answer = m_running.call("save_pick", {{"name", "  Q3/plan:v2\\final.pdf "}});
    ASSERT_TRUE(answer.ok()) << error_of(answer);
    EXPECT_EQ(m_running.platform().save_requests(), std::vector<std::string>{"Q3 plan v2 final.pdf"});
    // The answer carries the name chosen in the dialog, not the proposed one.
    EXPECT_EQ(answer->at("name"), "report.pdf");
    auto id = answer->at("id").get<std::string>();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Only the id and the name are answered; the full path stays out of it.
    EXPECT_EQ(answer->size(), 2u);

    auto places = places_on_disk();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places.at(id).path, target("report.pdf"));
    EXPECT_EQ(places.at(id).wrote, 0u);
    EXPECT_GE(places.at(id).at, static_cast<std::uint64_t>(before));
    EXPECT_FALSE(std::filesystem::exists(target("report.pdf"))); // picking writes nothing

    // Every pick gets a new id, also for the same file.
    EXPECT_NE(pick(target("report.pdf")), id);
}

TEST_F(SaveCommands, CancelledPickAnswersNullAndStoresNothing) {
    start();
    m_running.platform().queue_save_answer(std::nullopt);
    auto answer = m_running.call("save_pick", {{"name", "x"}});
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer->is_null());
    EXPECT_FALSE(std::filesystem::exists(m_data / "save-places.json"));
}

TEST_F(SaveCommands, PathWithoutNameAnswersTheCleanedName) {
    start();
    // The root has no file name, so the answer falls back to the cleaned proposal: " a:b " becomes
    // "a b".
    m_running.platform().queue_save_answer(std::filesystem::path("/"));
    auto answer = m_running.call("save_pick", {{"name", " a:b "}});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->at("name"), "a b");
}

TEST_F(SaveCommands, OneChunkWritesExactlyItsBytes) {
    start();
    auto id = pick(target("one.bin"));
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once: three escaped bytes and "zero" make 7.
    std::string bytes("\0\x01\xffzero", 7);
    auto answer = write(id, bytes, true, true);
    ASSERT_TRUE(answer.ok()) << error_of(answer);
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(read_file(target("one.bin")), bytes);
    EXPECT_FALSE(std::filesystem::exists(target(".one.bin.quillory-part")));
    // The recorded time must be the file's own modification time, since automatic saves compare
    // the two.
    EXPECT_EQ(places_on_disk().at(id).wrote, modified_ms(target("one.bin")));

    // An empty file is a file too.
    ASSERT_TRUE(write(id, "", true, true).ok());
    EXPECT_EQ(read_file(target("one.bin")), "");
}

TEST_F(SaveCommands, TargetChangesOnlyWithTheLastChunk) {
    start();
    write_file(target("doc.txt"), "old content");
    auto id = pick(target("doc.txt"));
    // The temporary file sits in the target's folder, with a dot before the name and a suffix
    // behind it.
    auto part = target(".doc.txt.quillory-part");

    ASSERT_TRUE(write(id, "alpha ", true, false).ok());
    EXPECT_EQ(read_file(target("doc.txt")), "old content");
    EXPECT_EQ(read_file(part), "alpha ");
    ASSERT_TRUE(write(id, "beta ", false, false).ok());
    EXPECT_EQ(read_file(target("doc.txt")), "old content");
    // A place counts as written only after the last chunk, so `wrote` is still the 0 from the
    // pick.
    EXPECT_EQ(places_on_disk().at(id).wrote, 0u);
    ASSERT_TRUE(write(id, "gamma", false, true).ok());
    EXPECT_EQ(read_file(target("doc.txt")), "alpha beta gamma");
    EXPECT_FALSE(std::filesystem::exists(part));

    // A first chunk empties a temporary file an abandoned write left behind.
    ASSERT_TRUE(write(id, "abandoned", true, false).ok());
    ASSERT_TRUE(write(id, "fresh", true, true).ok());
    EXPECT_EQ(read_file(target("doc.txt")), "fresh");
}

TEST_F(SaveCommands, AutomaticSavesRefuseTargetsChangedElsewhere) {
    start();
    auto id = pick(target("auto.txt"));
    // Automatic saves must not create a file: a target that is missing answers "gone", here and
    // again after the removal further down.
    EXPECT_EQ(error_of(write(id, "a", true, true, true)), "gone"); // not there yet
    write_file(target("auto.txt"), "made by someone");
    // `wrote` is still 0 after the pick, so it matches no real file time and an existing file
    // counts as changed.
    EXPECT_EQ(error_of(write(id, "a", true, true, true)), "changed"); // never written by us
    EXPECT_EQ(read_file(target("auto.txt")), "made by someone");

    ASSERT_TRUE(write(id, "explicit", true, true).ok());
    // Each complete save records the new file time, so the next automatic save finds the target
    // unchanged. The save in two parts has to pass this check as well.
    ASSERT_TRUE(write(id, "auto 1", true, true, true).ok());
    ASSERT_TRUE(write(id, "auto 2 ", true, false, true).ok());
    ASSERT_TRUE(write(id, "in parts", false, true, true).ok());
    EXPECT_EQ(read_file(target("auto.txt")), "auto 2 in parts");

    touch_elsewhere(target("auto.txt"));
    EXPECT_EQ(error_of(write(id, "auto 3", true, true, true)), "changed");
    EXPECT_EQ(read_file(target("auto.txt")), "edited elsewhere");
    // The refusal comes without leaving a temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(target(".auto.txt.quillory-part")));

    std::filesystem::remove(target("auto.txt"));
    EXPECT_EQ(error_of(write(id, "auto 4", true, true, true)), "gone");

    // An explicit save overwrites whatever happened, and automatic saves work again after it.
    ASSERT_TRUE(write(id, "explicit again", true, true).ok());
    ASSERT_TRUE(write(id, "auto 5", true, true, true).ok());
    EXPECT_EQ(read_file(target("auto.txt")), "auto 5");
}

TEST_F(SaveCommands, RefusedChunksLeaveEverythingAsItWas) {
    start();
    write_file(target("keep.txt"), "kept");
    auto id = pick(target("keep.txt"));
    auto part = target(".keep.txt.quillory-part");
    // Leaves a write half done, so each refused chunk below has a temporary file it could damage.
    ASSERT_TRUE(write(id, "partial", true, false).ok());
    auto places_before = read_file(m_data / "save-places.json");

    struct Case {
        const char* situation;
        nlohmann::json args;
        std::string error;
    };
    // "eA==" is valid Base64 for "x", so in the first case only the id is wrong. "eB==" would
    // decode to "x" too, but its unused last bits are not zero. The last case has `first` set and
    // shows that the data is checked before the temporary file is emptied.
    const Case cases[] = {
        {"unknown id", {{"id", "0123456789abcdef0123456789abcdef"}, {"data", "eA=="}}, "gone"},
        {"invalid Base64", {{"id", id}, {"data", "eA="}}, "bad data"},
        {"stray bits", {{"id", id}, {"data", "eB=="}}, "bad data"},
        {"white space", {{"id", id}, {"data", "eA== "}}, "bad data"},
        {"first chunk, invalid Base64", {{"id", id}, {"data", "!!!!"}, {"first", true}}, "bad data"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // emplace keeps a member that is already there, so the case with its own `first` stays
        // true. `last` is true for all cases, so a chunk accepted by mistake would reach the
        // target and be noticed.
        args.emplace("first", false);
        args.emplace("last", true);
        args.emplace("auto", false);
        EXPECT_EQ(error_of(m_running.call("save_write", args)), c.error) << c.situation;
        EXPECT_EQ(read_file(part), "partial") << c.situation;
        EXPECT_EQ(read_file(target("keep.txt")), "kept") << c.situation;
    }
    EXPECT_EQ(read_file(m_data / "save-places.json"), places_before);

    // The interrupted write still completes.
    ASSERT_TRUE(write(id, " and done", false, true).ok());
    EXPECT_EQ(read_file(target("keep.txt")), "partial and done");
}

TEST_F(SaveCommands, ALaterChunkWithoutATemporaryFileAnswersTheSystemText) {
    start();
    write_file(target("t.txt"), "kept");
    auto id = pick(target("t.txt"));
    // Only a first chunk may create the temporary file. If a later one did, the target would be
    // replaced by the tail of a file whose beginning is lost.
    EXPECT_EQ(error_of(write(id, "more", false, true)), base::os_error_text(ENOENT));
    EXPECT_EQ(read_file(target("t.txt")), "kept");
    EXPECT_FALSE(std::filesystem::exists(target(".t.txt.quillory-part")));
}

TEST_F(SaveCommands, FailedOpenOrRenameDeletesTheTemporaryFile) {
    start();
    // The target's folder does not exist, so opening the temporary file beside the target already
    // fails.
    auto missing_folder = pick(target("no-such-folder") / "x.txt");
    EXPECT_EQ(error_of(write(missing_folder, "x", true, true)), base::os_error_text(ENOENT));

    // Here the temporary file can be opened, because it lies beside the folder, and the failure
    // comes only when it is renamed over a directory.
    std::filesystem::create_directory(target("folder.txt"));
    write_file(target("folder.txt") / "inside", "kept");
    auto folder = pick(target("folder.txt"));
    ASSERT_TRUE(write(folder, "first ", true, false).ok());
    EXPECT_EQ(error_of(write(folder, "last", false, true)), base::os_error_text(EISDIR));
    EXPECT_FALSE(std::filesystem::exists(target(".folder.txt.quillory-part")));
    EXPECT_EQ(read_file(target("folder.txt") / "inside"), "kept");
    EXPECT_EQ(places_on_disk().at(folder).wrote, 0u);
}

TEST_F(SaveCommands, TheLargestFileIsFourGibibytes) {
    start();
    write_file(target("big.bin"), "kept");
    auto id = pick(target("big.bin"));
    auto part = target(".big.bin.quillory-part");
    ASSERT_TRUE(write(id, "abc", true, false).ok());
    // A sparse temporary file three bytes short of the limit stands in for 4 GiB of chunks.
    std::filesystem::resize_file(part, largest_save - 3);
    // Three more bytes reach the limit exactly, which is still allowed; the single byte after that
    // is refused and ends the write, temporary file included.
    ASSERT_TRUE(write(id, "def", false, false).ok());
    EXPECT_EQ(std::filesystem::file_size(part), largest_save);
    EXPECT_EQ(error_of(write(id, "g", false, true)), "the file is too large");
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_EQ(read_file(target("big.bin")), "kept");
}

TEST_F(SaveCommands, TheSizeLimitCountsEveryChunk) {
    // A limit of 10 bytes tests both sides cheaply: 11 bytes at once are refused, 5 and 5 fit, and
    // 6 and 5 are refused at the second chunk although each is small enough alone.
    start(SavesOptions{.max_file_size = 10});
    auto id = pick(target("small.bin"));
    auto part = target(".small.bin.quillory-part");
    EXPECT_EQ(error_of(write(id, "01234567890", true, true)), "the file is too large");
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_FALSE(std::filesystem::exists(target("small.bin")));

    ASSERT_TRUE(write(id, "01234", true, false).ok());
    ASSERT_TRUE(write(id, "56789", false, true).ok());
    EXPECT_EQ(read_file(target("small.bin")), "0123456789");
    ASSERT_TRUE(write(id, "012345", true, false).ok());
    EXPECT_EQ(error_of(write(id, "67890", false, true)), "the file is too large");
    EXPECT_FALSE(std::filesystem::exists(part));
    // A write refused for its size leaves the content of the last complete save.
    EXPECT_EQ(read_file(target("small.bin")), "0123456789");
}

TEST_F(SaveCommands, The301stPickDropsTheEarliest) {
    start();
    auto earliest = pick(target("first.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3)); // so its `at` is the smallest
    std::vector<std::string> later;
    // With the first pick these make 301 places, one more than the table keeps. Later picks may
    // share a millisecond, which does not matter because only the earliest has to go.
    for (int i = 0; i < 300; ++i)
        later.push_back(pick(target(std::to_string(i) + ".f")));
    auto places = places_on_disk();
    EXPECT_EQ(places.size(), 300u);
    EXPECT_FALSE(places.contains(earliest));
    for (const auto& id : later)
        EXPECT_TRUE(places.contains(id));
    // A dropped place answers like an id that never existed.
    EXPECT_EQ(error_of(write(earliest, "x", true, true)), "gone");
}

TEST_F(SaveCommands, PlacesOfTheLastRunAreLoadedAtStartUp) {
    // The table has to be on disk before start(), which is when it is loaded. The short id "abc"
    // works because ids are looked up as they stand, whatever their form.
    std::filesystem::create_directories(m_data);
    write_file(m_data / "save-places.json",
               "{\"abc\":{\"at\":1,\"path\":\"" + target("loaded.txt").string() + "\",\"wrote\":0}}");
    start();
    ASSERT_TRUE(write("abc", "from the last run", true, true).ok());
    EXPECT_EQ(read_file(target("loaded.txt")), "from the last run");
}

TEST_F(SaveCommands, DamagedPlacesDoNotStopStartUp) {
    std::filesystem::create_directories(m_data);
    // The closing bracket is missing, so the text is not valid JSON at all. The app has to come up
    // with an empty table, so the id is unknown.
    write_file(m_data / "save-places.json", "[\"not\", \"an object\"");
    start();
    EXPECT_TRUE(m_running.platform().main_window_options().has_value());
    EXPECT_EQ(error_of(write("abc", "x", true, true)), "gone");
    EXPECT_EQ(m_running.stop(), 0);
}

TEST_F(SaveCommands, WritesToDifferentPlacesRunAtOnce) {
    start();
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(pick(target(std::to_string(i) + ".p")));
    std::vector<std::future<platform::Answer>> answers;
    for (int i = 0; i < 8; ++i) {
        // Each place gets its own letter and length, so bytes that end up in the wrong file or are
        // cut short show in the comparison.
        std::string bytes(100000 + i, static_cast<char>('a' + i));
        // Called on the platform directly because it gives a future at once, while the fixture's
        // write() waits for its answer and would run the saves one after another.
        answers.push_back(m_running.platform().call("save_write", {{"id", ids[i]},
                                                                   {"data", base::base64_encode(bytes)},
                                                                   {"first", true},
                                                                   {"last", true},
                                                                   {"auto", false}}));
    }
    for (auto& answer : answers)
        EXPECT_TRUE(answer.get().ok());
    // Read only after all answers are in, so the table must hold the times of all eight writes; an
    // update lost between two of them would leave a `wrote` of 0.
    auto places = places_on_disk();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(read_file(target(std::to_string(i) + ".p")),
                  std::string(100000 + i, static_cast<char>('a' + i)));
        EXPECT_EQ(places.at(ids[i]).wrote, modified_ms(target(std::to_string(i) + ".p")));
    }
}
