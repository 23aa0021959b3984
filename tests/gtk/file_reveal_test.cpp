/*
 * Checks that revealing a file first asks the file manager over D-Bus, and opens the containing
 * folder through gio when that call fails or cannot start. Small scripts take the place of both
 * helpers and log their arguments, which the tests compare. The helpers run as child processes, so
 * a test must run the main context until none is left before it reads a log.
 */
#include "platform/gtk/file_reveal.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using quillory::platform::gtk::reveal_file;
using quillory::platform::gtk::RevealPrograms;
namespace fs = std::filesystem;

namespace {

class RevealFolder : public ::testing::Test {
  protected:
    // The space in the folder name makes the tests cover the escaping of paths in URIs.
    void SetUp() override { fs::create_directories(m_folder / "Quillory Clips"); }

    // A program that notes its arguments in NAME.log and exits with the status given.
    fs::path recorder(const std::string& name, int status) const {
        auto path = m_folder / name;
        // Each argument goes on a line of its own, so the logs show where arguments begin and end.
        // The temporary stream closes with this statement, so the script is complete before it is
        // run.
        std::ofstream(path) << "#!/bin/bash\nprintf '%s\\n' \"$@\" > '" << log(name).string() << "'\nexit "
                            << status << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    fs::path log(const std::string& name) const { return m_folder / (name + ".log"); }
    std::string read_log(const std::string& name) const {
        return quillory::test_support::read_file(log(name));
    }

    quillory::test_support::TempFolder m_temp{"reveal"};
    // Declared after m_temp because it is built from it. Resolving links here keeps the expected
    // URIs equal to a resolved path.
    const fs::path m_folder = fs::canonical(m_temp.path());
};

bool has_children() {
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped by the main context. The call also returns 0
    // while children are still running, and fails only when there are none.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Runs the default main context, which reaps the helpers, until none is left: by then every helper
// and every fallback it led to has run to its end.
bool run_until_helpers_end() {
    auto deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (has_children() && g_get_monotonic_time() < deadline) {
        // The iteration does not block, so the deadline is still checked when a helper hangs; the
        // short sleep keeps the loop from spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return !has_children();
}

} // namespace

TEST_F(RevealFolder, AsksTheFileManagerOverDBusAndNothingMoreWhenItAnswers) {
    auto file = m_folder / "Quillory Clips" / "Big 'moment' #1.mp4";
    ASSERT_TRUE(reveal_file(file, {recorder("gdbus", 0), recorder("gio", 0)}).ok());
    ASSERT_TRUE(run_until_helpers_end());
    // The space becomes %20, the quote %27 and the hash %23. A bare quote would end the quoted
    // string in the call's argument, and a bare hash would start a URI fragment.
    auto uri = "file://" + m_folder.string() + "/Quillory%20Clips/Big%20%27moment%27%20%231.mp4";
    EXPECT_EQ(read_log("gdbus"), "call\n--session\n--dest\norg.freedesktop.FileManager1\n"
                                 "--object-path\n/org/freedesktop/FileManager1\n--method\n"
                                 "org.freedesktop.FileManager1.ShowItems\n['" +
                                     uri + "']\n''\n");
    // The script creates its log whenever it runs, so no log means that gio was not started.
    EXPECT_FALSE(fs::exists(log("gio")));
}

TEST_F(RevealFolder, OpensTheFolderWhenNoFileManagerAnswers) {
    // The D-Bus call fails (no session bus, no file manager), or its helper is missing.
    for (bool dbus_helper_missing : {false, true}) {
        // Otherwise the second round could pass on the log of the first.
        fs::remove(log("gio"));
        RevealPrograms programs{recorder("gdbus", 1), recorder("gio", 0)};
        if (dbus_helper_missing)
            programs.dbus_call = m_folder / "missing-gdbus";
        ASSERT_TRUE(reveal_file(m_folder / "Quillory Clips" / "a.mp4", programs).ok());
        ASSERT_TRUE(run_until_helpers_end());
        EXPECT_EQ(read_log("gio"), "open\nfile://" + m_folder.string() + "/Quillory%20Clips\n")
            << dbus_helper_missing;
    }
}

TEST_F(RevealFolder, AnswersTheSystemsTextWhenNothingCanStart) {
    // With neither program there, the failure comes back in the answer itself, so there are no
    // helpers to wait for.
    auto answer = reveal_file(m_folder / "a.mp4", {"/nonexistent/gdbus", "/nonexistent/gio"});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, "No such file or directory");
}
