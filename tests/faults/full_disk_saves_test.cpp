// Saving onto a file system that fills up: the target keeps its old bytes, the answer is the system's
// text, no temporary file stays, and the save works again once there is room.

#include "base/base64.h"
#include "outcomes.h"
#include "saves/install.h"
#include "saves/places_file.h"
#include "saves/save_write.h"
#include "small_disk.h"
#include "support/running_app.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillory;
using fault_test::disk_full;
using fault_test::error_of;
using fault_test::names_in;
using fault_test::SmallDisk;
using test_support::read_file;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// The targets and the app's own data lie in separate folders under one root, so a test can fill
// the disk beneath one of them while the other keeps its room.
class FullDiskSaves : public ::testing::Test {
  protected:
    // Runs after the members are built but before the test body, so the variable is in place when
    // a test calls saves::install and starts the app.
    void SetUp() override { ::setenv("XDG_DATA_HOME", (m_root.path() / "data").c_str(), 1); }

    // The answer must be queued before save_pick asks for it. Returns the id that write() needs; a
    // refused pick marks the test failed and gives an empty id, so the caller still runs on.
    std::string pick(const fs::path& target) {
        m_running.platform().queue_save_answer(target);
        auto answer = m_running.call("save_pick", {{"name", target.filename().string()}});
        EXPECT_TRUE(answer.ok());
        return answer.ok() ? answer->at("id").get<std::string>() : "";
    }

    // One save is a run of calls with the same id: first is set on the opening chunk, last on the
    // closing one, and both when a single chunk holds everything.
    platform::Answer write(const std::string& id, const std::string& bytes, bool first, bool last) {
        return m_running.call("save_write", {{"id", id},
                                             {"data", base::base64_encode(bytes)},
                                             {"first", first},
                                             {"last", last},
                                             {"auto", false}});
    }

    fs::path data() const { return m_root.path() / "data/dev.quillory.desktop"; }

    test_support::TempFolder m_root;
    test_support::RunningApp m_running;
};

} // namespace

TEST_F(FullDiskSaves, AChunkThatFindsTheDiskFullLeavesTheTargetAsItWas) {
    // 1 MiB holds the old file beside the 300000 new bytes, so a write fails only once fill() has
    // taken the rest.
    SmallDisk disk(m_root.path() / "disk", 1 << 20);
    saves::install(m_running.app());
    m_running.start();
    const std::vector<std::string> chunks = {std::string(100000, 'a'), std::string(100000, 'b'),
                                             std::string(100000, 'c')};
    const std::string whole = chunks[0] + chunks[1] + chunks[2];

    // With failing at 1, chunk 0 is accepted, the disk is filled, and chunk 1 gets the error. With
    // failing at 2 it is the closing chunk that fails.
    for (std::size_t failing = 0; failing < chunks.size(); ++failing) {
        SCOPED_TRACE("the disk fills before chunk " + std::to_string(failing + 1));
        auto target = disk.folder() / ("report-" + std::to_string(failing) + ".txt");
        const std::string old = "the old content " + std::to_string(failing);
        write_file(target, old);
        auto id = pick(target);

        for (std::size_t number = 0; number <= failing; ++number) {
            if (number == failing)
                disk.fill();
            auto answer = write(id, chunks[number], number == 0, number + 1 == chunks.size());
            EXPECT_EQ(error_of(answer), number == failing ? disk_full : "(no error)");
        }
        EXPECT_EQ(read_file(target), old);
        EXPECT_FALSE(fs::exists(saves::temporary_path(target)));

        disk.make_room();
        // The same id starts over from chunk 0 with first set. The exact comparison below would
        // show any bytes left from the failed attempt.
        for (std::size_t number = 0; number < chunks.size(); ++number)
            ASSERT_TRUE(write(id, chunks[number], number == 0, number + 1 == chunks.size()).ok());
        EXPECT_EQ(read_file(target), whole);
        EXPECT_FALSE(fs::exists(saves::temporary_path(target)));
        fs::remove(target);
    }
}

TEST_F(FullDiskSaves, APlacesFileThatCannotBeRewrittenKeepsTheOldTableReadable) {
    // Mounted on the data folder before the app is installed and started, so the places file is
    // written to this disk.
    SmallDisk disk(data(), 256 * 1024);
    saves::install(m_running.app());
    m_running.start();
    auto first = pick(m_root.path() / "first.txt");
    const std::string before = read_file(data() / "save-places.json");
    ASSERT_EQ(saves::parse_places(before).size(), 1u);

    disk.fill();
    // Many places make a file larger than the pages a full disk may still have in hand.
    std::vector<std::string> later;
    for (int number = 0; number < 40; ++number)
        later.push_back(pick(m_root.path() / ("later-" + std::to_string(number) + ".txt")));
    EXPECT_EQ(read_file(data() / "save-places.json"), before);
    // A temporary file left by any of the 40 failed rewrites would show up here; only the filler
    // is left out of the list.
    EXPECT_EQ(names_in(data()), std::vector<std::string>{"save-places.json"});
    // The table in memory is current: the newest place saves.
    ASSERT_TRUE(write(later.back(), "saved while the places file was stuck", true, true).ok());
    // This target lies outside the full disk, so the save needs only its id, which the file on
    // disk does not hold.
    EXPECT_EQ(read_file(m_root.path() / "later-39.txt"), "saved while the places file was stuck");

    disk.make_room();
    auto last = pick(m_root.path() / "last.txt");
    auto places = saves::parse_places(read_file(data() / "save-places.json"));
    // The first pick, the 40 made while the disk was full and the last one: 1 + 40 + 1 = 42. One
    // successful rewrite brings back all that could not be written before.
    EXPECT_EQ(places.size(), 42u);
    EXPECT_TRUE(places.contains(first) && places.contains(last) && places.contains(later.front()));
}
