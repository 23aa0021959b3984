/*
 * Checks that killing a process in the middle of saving leaves whole files behind. Each run starts
 * the writer program, follows its output through a pipe until it is at work, kills it after a
 * random delay, and then reads the target and the table of places as the killed process left them.
 * Both files stay in one temporary folder for all runs, so each writer goes on from the version
 * the run before it left.
 */
#include "base/process.h"
#include "crash_content.h"
#include "saves/places_file.h"
#include "saves/saves.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <limits>
#include <random>
#include <thread>
#include <unistd.h>

using namespace quillory;
using test_support::crash_version;
using test_support::read_file;

namespace {

// Waits for the writer to say that line; false when it ends first.
bool wait_for_line(int fd, const std::string& wanted) {
    // Reads a byte at a time, so nothing behind the wanted line is taken from the pipe and the
    // next call, for "saved" after "ready", continues right there. End of output and a read error
    // both end the loop.
    std::string line;
    char byte;
    while (::read(fd, &byte, 1) == 1) {
        if (byte != '\n') {
            line += byte;
            continue;
        }
        if (line == wanted)
            return true;
        line.clear();
    }
    return false;
}

} // namespace

TEST(SaveCrash, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    test_support::TempFolder folder;
    auto target = folder.path() / "target.txt";
    test_support::write_file(target, test_support::crash_content(0));
    {
        saves::Saves saves(saves::SavesOptions{folder.path()});
        // The writer keeps adding places and the table drops those with the smallest `at`, so the
        // largest possible value keeps "crash" in it.
        saves.add("crash", saves::SavePlace{target, 0, std::numeric_limits<std::uint64_t>::max()});
    }

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 40000);
    std::uint64_t previous = 0;
    int runs_with_new_versions = 0;
    for (int run = 0; run < 60; ++run) {
        base::ProcessOptions options;
        options.program = SAVES_CRASH_WRITER;
        options.arguments = {folder.path().string()};
        options.pipe_stdout = true;
        auto child = base::Process::start(options);
        ASSERT_TRUE(child.ok()) << child.error().text;
        // Kill while it saves rather than while it starts; every other run after a complete save, so
        // slow builds get past the first save too.
        ASSERT_TRUE(wait_for_line(child->stdout_fd(), "ready")) << "run " << run;
        if (run % 2 == 1) {
            ASSERT_TRUE(wait_for_line(child->stdout_fd(), "saved")) << "run " << run;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child->pid(), SIGKILL);
        auto status = child->wait();
        ASSERT_TRUE(status.ok());
        ASSERT_TRUE(WIFSIGNALED(*status)) << "the writer stopped by itself in run " << run;

        auto version = crash_version(read_file(target));
        ASSERT_TRUE(version.has_value()) << "torn target after run " << run;
        // The same version is fine, since the kill may come before the first rename; a lower one
        // would mean that a finished save was lost.
        EXPECT_GE(*version, previous) << "run " << run;
        if (*version > previous)
            ++runs_with_new_versions;
        previous = *version;

        // parse_places gives an empty table for damaged text, so the raw JSON is checked first.
        // With exceptions off, damaged text becomes a discarded value, which is not an object.
        auto places = nlohmann::json::parse(read_file(folder.path() / "save-places.json"), nullptr, false);
        ASSERT_TRUE(places.is_object()) << "damaged places after run " << run;
        auto kept = saves::parse_places(places.dump());
        ASSERT_TRUE(kept.contains("crash")) << "run " << run;
        EXPECT_EQ(kept.at("crash").path, target);
    }
    RecordProperty("runs_with_new_versions", runs_with_new_versions);
    RecordProperty("last_version", static_cast<int>(previous));
    EXPECT_GT(runs_with_new_versions, 0) << "no run got as far as a complete save";
}
