// Children on Windows as the system sees them: a tied child ends with its program however that ends.

#include "base/process.h"

#include "child_output.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

using namespace quillory_lib::base;
using quillory_lib::test_support::read_line;

namespace {

const std::filesystem::path child = QUILLORY_PROCESS_CHILD;

} // namespace

TEST(ProcessOnWindows, ATiedChildEndsWithATerminatedProgramAndAFreeOneRunsOn) {
    for (bool tied : {false, true}) {
        SCOPED_TRACE(tied ? "tied" : "free");
        auto starter = Process::start(
            {child, {"start", tied ? "tied" : "free", child.string(), "hang"}, false, true, {}});
        ASSERT_TRUE(starter.ok()) << starter.error().text;
        const std::string said = read_line(starter->stdout_fd());
        const DWORD pid = static_cast<DWORD>(std::atoi(said.c_str()));
        ASSERT_GT(pid, 0u) << said;
        HANDLE started = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        ASSERT_NE(started, nullptr);

        // TerminateProcess, as the system ends a program that crashed or was ended from the task manager:
        // no code of it runs.
        starter->kill();
        ASSERT_TRUE(starter->wait().ok());

        if (tied) {
            const DWORD ended = ::WaitForSingleObject(started, 60'000);
            if (ended != WAIT_OBJECT_0)
                ::TerminateProcess(started, 1);
            EXPECT_EQ(ended, WAIT_OBJECT_0) << "the tied child outlived its program";
        } else {
            // A free child (Explorer, say) is the user's: nothing ends it.
            EXPECT_EQ(::WaitForSingleObject(started, 0), static_cast<DWORD>(WAIT_TIMEOUT));
            ::TerminateProcess(started, 1);
        }
        ::CloseHandle(started);
    }
}
