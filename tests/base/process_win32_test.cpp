// Children on Windows as the system sees them: a tied child ends with its program however that ends.

#include "base/process.h"

#include "child_output.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <optional>

using namespace quillory::base;
using quillory::test_support::read_line;

namespace {

const std::filesystem::path child = QUILLORY_PROCESS_CHILD;

// A program that starts the test child, tied to it or free, and the child it started.
struct Started {
    std::optional<Process> starter;
    HANDLE child = nullptr;
};

Started start_through_starter(const char* how) {
    auto starter = Process::start({child, {"start", how, child.string(), "hang"}, false, true, {}});
    EXPECT_TRUE(starter.ok()) << starter.error().text;
    if (!starter)
        return {};
    const std::string said = read_line(starter->stdout_fd());
    const DWORD pid = static_cast<DWORD>(std::atoi(said.c_str()));
    EXPECT_GT(pid, 0u) << said;
    HANDLE started = pid > 0 ? ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr;
    EXPECT_NE(started, nullptr);
    return {std::move(starter).value(), started};
}

} // namespace

TEST(ProcessOnWindows, ATiedChildEndsWithATerminatedProgramAndAFreeOneRunsOn) {
    Started tied = start_through_starter("tied");
    Started free = start_through_starter("free");
    ASSERT_NE(tied.child, nullptr);
    ASSERT_NE(free.child, nullptr);

    // TerminateProcess, as the system ends a program that crashed or was ended from the task manager:
    // no code of it runs.
    for (Started* started : {&tied, &free}) {
        started->starter->kill();
        ASSERT_TRUE(started->starter->wait().ok());
    }

    // Both programs were ended alike, so once the tied child is gone, whatever ends children with their
    // program has had its turn at the free one too.
    const DWORD ended = ::WaitForSingleObject(tied.child, 60'000);
    EXPECT_EQ(ended, WAIT_OBJECT_0) << "the tied child outlived its program";
    // A free child (Explorer, say) is the user's: nothing ends it.
    EXPECT_EQ(::WaitForSingleObject(free.child, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the free child ended with its program";
    for (HANDLE started : {tied.child, free.child}) {
        ::TerminateProcess(started, 1);
        ::CloseHandle(started);
    }
}
