#include "base/process.h"

#include "child_output.h"
#include "support/eventually.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillory::base;
using quillory::test_support::read_all;
using quillory::test_support::read_line;

namespace {

// The status of a child of this process once it has ended; nothing if it still runs after the time.
std::optional<int> wait_up_to(pid_t pid, std::chrono::seconds longest) {
    std::optional<int> ended;
    quillory::test_support::eventually(
        [&] {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                ended = status;
            return ended.has_value();
        },
        longest);
    return ended;
}

// A child started either way behaves the same while the program lives.
constexpr bool both_starts[] = {false, true};

} // namespace

TEST(Process, PipesInputAndOutputAndDiscardsErrors) {
    for (bool tied : both_starts) {
        SCOPED_TRACE(tied ? "tied" : "free");
        auto process = Process::start(
            {"/bin/sh",
             {"-c", "echo to-stderr >&2; tr a-z A-Z; echo \"$QUILLORY_KIT|$1\"", "sh", "it's $HOME"},
             true,
             true,
             {{"QUILLORY_KIT", ""}},
             tied});
        ASSERT_TRUE(process.ok()) << process.error().text;
        ASSERT_TRUE(process->write_stdin("hello\n").ok());
        process->close_stdin();
        EXPECT_EQ(read_all(process->stdout_fd()), "HELLO\n|it's $HOME\n");
        auto status = process->wait();
        ASSERT_TRUE(status.ok());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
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
    const quillory::test_support::TempFolder folder("not-a-program");
    const auto plain_file = folder.path() / "plain";
    quillory::test_support::write_file(plain_file, "just text\n");
    std::filesystem::permissions(plain_file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (bool tied : both_starts) {
        SCOPED_TRACE(tied ? "tied" : "free");
        auto missing = Process::start({"/nonexistent/program", {}, false, false, {}, tied});
        ASSERT_FALSE(missing.ok());
        EXPECT_EQ(missing.error().text, "No such file or directory");
        auto not_executable = run_process({plain_file, {}, false, false, {}, tied});
        ASSERT_FALSE(not_executable.ok());
        EXPECT_EQ(not_executable.error().text, "Permission denied");
    }
}

TEST(Process, ATiedChildEndsWithAKilledProgramAndAFreeOneRunsOn) {
    // Orphans come to this process, so that it sees how they end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (bool tied : both_starts) {
        SCOPED_TRACE(tied ? "tied" : "free");
        auto starter = Process::start({QUILLORY_PROCESS_CHILD,
                                       {"start", tied ? "tied" : "free", "/bin/sleep", "600"},
                                       false,
                                       true,
                                       {}});
        ASSERT_TRUE(starter.ok()) << starter.error().text;
        const std::string said = read_line(starter->stdout_fd());
        const pid_t child = std::atoi(said.c_str());
        ASSERT_GT(child, 0) << said;
        ASSERT_EQ(::kill(starter->pid(), SIGKILL), 0);
        ASSERT_TRUE(starter->wait().ok());

        if (tied) {
            auto ended = wait_up_to(child, std::chrono::seconds(30));
            if (!ended)
                ::kill(child, SIGKILL);
            ASSERT_TRUE(ended.has_value()) << "the tied child outlived its program";
            EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM);
        } else {
            // A free child (the file manager, say) is the user's: nothing signals it.
            EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
}

// The parent-death signal only comes for a parent that ends after the child asked for it. A program
// killed between its fork and its child's asking is held there by tracing it: the child starts stopped,
// the program is killed, and only then does the child go on.
TEST(Process, ATiedChildWhoseProgramWentBeforeItsDeathSignalTookHoldEndsAtOnce) {
    // The orphan comes to this process, so that it sees how it ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        auto child = Process::start({"/bin/sh", {"-c", "exit 3"}, false, false, {}, true});
        ::_exit(child.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(
        ::ptrace(PTRACE_SETOPTIONS, program, nullptr,
                 reinterpret_cast<void*>(PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE)),
        0);
    ASSERT_EQ(::ptrace(PTRACE_CONT, program, nullptr, nullptr), 0);
    // Stopped in its fork, which started the child stopped and traced.
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSTOPPED(status) && (status >> 16) != 0) << std::hex << status;
    unsigned long started = 0;
    ASSERT_EQ(::ptrace(PTRACE_GETEVENTMSG, program, nullptr, &started), 0);
    const auto child = static_cast<pid_t>(started);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(::waitpid(child, &status, __WALL), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(::ptrace(PTRACE_DETACH, child, nullptr, nullptr), 0);

    auto ended = wait_up_to(child, std::chrono::seconds(60));
    if (!ended)
        ::kill(child, SIGKILL);
    ASSERT_TRUE(ended.has_value()) << "the tied child ran on without its program";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 127) << "the child ran the program: " << *ended;
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(Process, ChildrenStartWithDefaultSignalHandlingAndNoSignalBlocked) {
    // The program ignores SIGPIPE and blocks it on the threads that write to children; curl and tar
    // must get SIGPIPE as usual, and any other signal.
    struct sigaction ignore {
    }, previous_action{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous_action), 0);
    sigset_t blocked, previous_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask), 0);
    ignore_broken_pipes_in_this_thread();

    // The C library keeps a few signals to itself (posix_spawn leaves them ignored); the rest are
    // the ones a program can use.
    sigset_t usable;
    sigfillset(&usable);
    std::uint64_t usable_bits = 0;
    for (int number = 1; number <= 64; ++number) {
        if (sigismember(&usable, number) == 1)
            usable_bits |= std::uint64_t{1} << (number - 1);
    }
    for (bool tied : both_starts) {
        SCOPED_TRACE(tied ? "tied" : "free");
        auto process = Process::start({"/bin/cat", {"/proc/self/status"}, false, true, {}, tied});
        ASSERT_TRUE(process.ok()) << process.error().text;
        std::map<std::string, std::uint64_t> signal_sets;
        std::istringstream status(read_all(process->stdout_fd()));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:"))
                signal_sets[line.substr(0, 6)] = std::stoull(line.substr(7), nullptr, 16) & usable_bits;
        }
        ASSERT_TRUE(process->wait().ok());
        EXPECT_EQ(signal_sets, (std::map<std::string, std::uint64_t>{{"SigBlk", 0}, {"SigIgn", 0}}))
            << "bit n - 1 stands for signal n";
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    ::sigaction(SIGPIPE, &previous_action, nullptr);
}

TEST(Process, RunProcessAnswersTheExitStatus) {
    auto status = run_process({"/bin/sh", {"-c", "exit 3"}, false, false, {}});
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(WEXITSTATUS(*status), 3);
}

TEST(Process, TryWaitAnswersNothingWhileTheChildRunsThenItsStatus) {
    auto process = Process::start({"/bin/sh", {"-c", "read line; exit 4"}, true, false, {}});
    ASSERT_TRUE(process.ok());
    auto running = process->try_wait();
    ASSERT_TRUE(running.ok()) << running.error().text;
    EXPECT_FALSE(running->has_value());
    process->close_stdin();
    std::optional<int> status;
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
