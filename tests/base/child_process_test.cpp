// A child of our own, started and stopped as the features start theirs: arguments that need quoting on
// Windows, pipes both ways, the environment, exit codes, the system's text for a failed start.

#include "base/os_error.h"
#include "base/process.h"

#include "child_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace quillory::base;
using quillory::test_support::read_all;

namespace {

const std::filesystem::path child = QUILLORY_PROCESS_CHILD;

// What the system says about the path itself, which a failed start passes on unchanged.
std::string missing_text(const std::filesystem::path& path) {
#ifdef _WIN32
    ::GetFileAttributesW(path.c_str());
    return windows_error().text;
#else
    (void)path;
    return os_error_text(ENOENT);
#endif
}

TEST(ChildProcess, ArgumentsInputAndEnvironmentArriveExactly) {
    // Each argument is followed by another, which an argument quoted wrongly would swallow.
    const std::vector<std::string> arguments = {"plain",
                                                "two words",
                                                "quote\"inside",
                                                "trailing\\",
                                                "back\\\\slashes\\\"",
                                                "a folder\\",
                                                "C:\\Program Files\\\\",
                                                "",
                                                "Grüße ✓",
                                                "tab\there\\",
                                                "last"};
    ProcessOptions options{child, {"echo"}, true, true, {{"QUILLORY_TEST_ADDED", "added ü"}}};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    auto process = Process::start(options);
    ASSERT_TRUE(process.ok()) << process.error().text;
    ASSERT_TRUE(process->write_stdin("hello\n\r\n").ok());
    process->close_stdin();
    std::string expected = "HELLO\n\r\n";
    for (const auto& argument : arguments)
        expected += argument + "\n";
    expected += "added ü\n";
    EXPECT_EQ(read_all(process->stdout_fd()), expected);
    auto status = process->wait();
    ASSERT_TRUE(status.ok()) << status.error().text;
    EXPECT_EQ(exit_code(*status), 0);
}

TEST(ChildProcess, ExitCodesComeBack) {
    for (int code : {0, 3, 101}) {
        auto status = run_process({child, {"exit", std::to_string(code)}, false, false, {}});
        ASSERT_TRUE(status.ok()) << status.error().text;
        EXPECT_EQ(exit_code(*status), code);
    }
}

TEST(ChildProcess, AMissingProgramAnswersTheSystemsText) {
    for (const auto& program :
         {std::filesystem::path("/nonexistent/program"), child.parent_path() / "no-such-child"}) {
        auto missing = Process::start({program, {}, false, false, {}});
        ASSERT_FALSE(missing.ok()) << program;
        EXPECT_EQ(missing.error().text, missing_text(program)) << program;
    }
}

TEST(ChildProcess, ARunningChildIsStoppedAndWaitedFor) {
    auto process = Process::start({child, {"hang"}, false, true, {}});
    ASSERT_TRUE(process.ok()) << process.error().text;
    auto running = process->try_wait();
    ASSERT_TRUE(running.ok()) << running.error().text;
    EXPECT_FALSE(running->has_value());
    process->kill();
    auto status = process->wait();
    ASSERT_TRUE(status.ok()) << status.error().text;
    // Its output pipe ends with it.
    EXPECT_EQ(read_all(process->stdout_fd()), "");
#ifndef _WIN32
    EXPECT_FALSE(exit_code(*status).has_value()); // ended by a signal
#endif
}

} // namespace
