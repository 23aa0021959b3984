/*
 * Runs real children, mostly small shell scripts, to check what reaches them and what comes back:
 * arguments, environment, piped data, exit status, and the error text when a start fails. Two of
 * the scripts read standard input and go on only once the test closes it.
 */
#include "base/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace quillory_lib::base;

namespace {

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

} // namespace

TEST(Process, PipesInputAndOutputAndDiscardsErrors) {
    auto process = Process::start(
        {"/bin/sh",
         {"-c", "echo to-stderr >&2; tr a-z A-Z; echo \"$QUILLORY_KIT|$1\"", "sh", "it's $HOME"},
         true,
         true,
         {{"QUILLORY_KIT", ""}}});
    ASSERT_TRUE(process.ok()) << process.error().text;
    ASSERT_TRUE(process->write_stdin("hello\n").ok());
    // tr reads until its input ends, so without this read_all would wait forever.
    process->close_stdin();
    // Nothing stands before the bar because QUILLORY_KIT is set but empty. $HOME comes through
    // unexpanded, as the arguments pass through no extra shell, and the error output is absent.
    EXPECT_EQ(read_all(process->stdout_fd()), "HELLO\n|it's $HOME\n");
    auto status = process->wait();
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(Process, PassesTheEnvironmentWithAdditions) {
    setenv("QUILLORY_TEST_INHERITED", "kept", 1);
    auto process = Process::start({"/bin/sh",
                                   {"-c", "echo $QUILLORY_TEST_INHERITED $QUILLORY_TEST_ADDED"},
                                   false,
                                   true,
                                   {{"QUILLORY_TEST_ADDED", "added"}}});
    ASSERT_TRUE(process.ok());
    EXPECT_EQ(read_all(process->stdout_fd()), "kept added\n");
    ASSERT_TRUE(process->wait().ok());
}

TEST(Process, AnswersTheSystemsTextWhenTheProgramCannotStart) {
    auto missing = Process::start({"/nonexistent/program", {}, false, false, {}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, "No such file or directory");
    auto plain_file =
        std::filesystem::temp_directory_path() / ("quillory-not-a-program-" + std::to_string(::getpid()));
    { std::ofstream(plain_file) << "just text\n"; }
    // Without execute permission the file exists but cannot be started, which gives another text
    // than the missing path above.
    std::filesystem::permissions(plain_file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto not_executable = run_process({plain_file, {}, false, false, {}});
    std::filesystem::remove(plain_file);
    ASSERT_FALSE(not_executable.ok());
    EXPECT_EQ(not_executable.error().text, "Permission denied");
}

TEST(Process, RunProcessAnswersTheExitStatus) {
    auto status = run_process({"/bin/sh", {"-c", "exit 3"}, false, false, {}});
    ASSERT_TRUE(status.ok());
    // The status is in the form of waitpid, so the exit code has to be taken out with WEXITSTATUS.
    EXPECT_EQ(WEXITSTATUS(*status), 3);
}

TEST(Process, TryWaitAnswersNothingWhileTheChildRunsThenItsStatus) {
    auto process = Process::start({"/bin/sh", {"-c", "read line; exit 4"}, true, false, {}});
    ASSERT_TRUE(process.ok());
    // The child is held in read until its input closes, so it cannot have ended yet.
    auto running = process->try_wait();
    ASSERT_TRUE(running.ok()) << running.error().text;
    EXPECT_FALSE(running->has_value());
    process->close_stdin();
    std::optional<int> status;
    // 500 tries 10 ms apart make about five seconds, after which a child that hangs fails the
    // test.
    for (int attempt = 0; attempt < 500 && !status; ++attempt) {
        auto polled = process->try_wait();
        ASSERT_TRUE(polled.ok()) << polled.error().text;
        status = *polled;
        if (!status)
            ::usleep(10'000);
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 4);
}
