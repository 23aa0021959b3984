// A data folder that is read-only or missing, from the start or from some moment on: every command that
// needs it answers a plain text (or goes on without it where it may), and none of them hangs or throws.

#include "base/base64.h"
#include "clip/install.h"
#include "outcomes.h"
#include "saves/install.h"
#include "shell/page_callback.h"
#include "small_disk.h"
#include "support/eventually.h"
#include "support/running_app.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"
#include "tools/install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

using namespace quillory;
using namespace quillory::shell;
using fault_test::error_of;
using fault_test::read_only;
using fault_test::SmallDisk;
namespace fs = std::filesystem;

namespace {

class DataFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("HOME", (m_root.path() / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_root.path() / "data").c_str(), 1);
        m_disk = std::make_unique<SmallDisk>(m_root.path() / "data", 4 << 20);
    }

    void start() {
        clip::install(m_running.app());
        saves::install(m_running.app());
        tools::ToolsOptions tools;
        // Nothing may be fetched: the download has to fail before it would need a server.
        tools.frontend_origin = "http://127.0.0.1:9";
        tools::install(m_running.app(), tools);
        m_running.start();
    }

    fs::path folder() const { return m_root.path() / "data/dev.quillory.desktop"; }

    platform::Answer pick_and_save(const std::string& name, const std::string& bytes) {
        m_running.platform().queue_save_answer(m_root.path() / name);
        auto picked = m_running.call("save_pick", {{"name", name}});
        if (!picked)
            return picked;
        return m_running.call("save_write", {{"id", picked->at("id")},
                                             {"data", base::base64_encode(bytes)},
                                             {"first", true},
                                             {"last", true},
                                             {"auto", false}});
    }

    // The tool kit's end report, once the download thread has given up; null when none came.
    nlohmann::json tool_end_report() {
        const std::string prefix(hook_prefix(Hook::Tool));
        nlohmann::json found;
        test_support::eventually([&] {
            for (const auto& script : m_running.platform().scripts("main")) {
                if (!script.starts_with(prefix))
                    continue;
                found =
                    nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1));
                if (found.contains("error"))
                    return true;
            }
            found = nullptr;
            return false;
        });
        return found;
    }

    // What every command that needs the folder answers while it cannot be written.
    void expect_plain_texts() {
        EXPECT_EQ(error_of(m_running.call("clip_run", {{"run", "check"}, {"args", {"check"}}})), read_only);
        auto state = m_running.call("tool_do", {{"op", "get"}});
        ASSERT_TRUE(state.ok()) << state.error().text;
        EXPECT_EQ(tool_end_report(), (nlohmann::json{{"error", read_only}, {"have", false}, {"id", "clip"}}));
        EXPECT_TRUE(m_running.call("tool_do", {{"op", "remove"}}).ok());
        // Saves never needed the folder, only the table of places in it.
        EXPECT_EQ(error_of(pick_and_save("saved.txt", "hello")), "(no error)");
        EXPECT_EQ(test_support::read_file(m_root.path() / "saved.txt"), "hello");
    }

    test_support::TempFolder m_root;
    std::unique_ptr<SmallDisk> m_disk;
    test_support::RunningApp m_running; // last: stopped before the disk goes
};

} // namespace

TEST_F(DataFolder, ReadOnlyFromTheStart) {
    test_support::write_file(folder() / "save-places.json", "{}");
    m_disk->set_read_only(true);
    start();
    expect_plain_texts();
}

TEST_F(DataFolder, MissingAndNotMakeableFromTheStart) {
    m_disk->set_read_only(true);
    start();
    expect_plain_texts();
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(DataFolder, TurnedReadOnlyWhileRunning) {
    start();
    ASSERT_TRUE(pick_and_save("before.txt", "hello").ok());
    m_disk->set_read_only(true);
    expect_plain_texts();
}

TEST_F(DataFolder, RemovedWhileRunningIsMadeAgainWhenNeeded) {
    start();
    ASSERT_TRUE(pick_and_save("before.txt", "hello").ok());
    fs::remove_all(folder());
    ASSERT_TRUE(m_running.call("clip_run", {{"run", "check"}, {"args", {"check"}}}).ok());
    EXPECT_TRUE(fs::is_regular_file(folder() / "clipping/engine.py"));
    EXPECT_TRUE(pick_and_save("after.txt", "hello").ok());
    EXPECT_TRUE(fs::is_regular_file(folder() / "save-places.json"));
}
