// Children (the engine, curl, tar) get none of the program's descriptors: every file, socket and pipe
// the program opens is closed on exec. A child that lists what it has while the program holds one of
// each kind open is the judge.

#include "base/files.h"
#include "base/process.h"
#include "base/socket.h"

#include "child_output.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quillory::base;
using quillory::test_support::read_all;

namespace {

// What this process's descriptors beyond the standard three are open on: a path, "socket:[inode]" or
// "pipe:[inode]", the same in a child that inherited one.
std::set<std::string> open_targets() {
    std::set<std::string> targets;
    DIR* listing = ::opendir("/proc/self/fd");
    while (const dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == ::dirfd(listing))
            continue;
        std::error_code error;
        auto target =
            std::filesystem::read_symlink(std::filesystem::path("/proc/self/fd") / entry->d_name, error);
        if (!error)
            targets.insert(target.string());
    }
    if (listing != nullptr)
        ::closedir(listing);
    return targets;
}

} // namespace

TEST(ChildDescriptors, NoChildInheritsTheProgramsFilesSocketsOrPipes) {
    // Whatever this test was started with is not the program's doing.
    const std::set<std::string> before = open_targets();

    const quillory::test_support::TempFolder temp("descriptors");
    const auto& folder = temp.path();
    std::vector<UniqueFd> files;
    for (FileMode mode : {FileMode::Replace, FileMode::Read, FileMode::Append}) {
        auto file = open_file(folder / "kept", mode);
        ASSERT_TRUE(file.ok()) << file.error().text;
        files.push_back(std::move(file).value());
    }
    auto fresh = open_file(folder / "new", FileMode::CreateNew);
    ASSERT_TRUE(fresh.ok()) << fresh.error().text;
    files.push_back(std::move(fresh).value());

    auto listener = Socket::listen_on_loopback(0);
    ASSERT_TRUE(listener.ok());
    auto port = listener->local_port();
    ASSERT_TRUE(port.ok());
    auto client = Socket::connect_to_loopback(*port);
    ASSERT_TRUE(client.ok()) << client.error().text;
    auto accepted = listener->accept();
    ASSERT_TRUE(accepted.ok() && accepted->has_value());

    // Another child's pipes, as while the engine runs and the tool kit's download starts curl.
    auto engine = Process::start({"/bin/cat", {}, true, true, {}});
    ASSERT_TRUE(engine.ok()) << engine.error().text;

    for (bool tied : {false, true}) {
        SCOPED_TRACE(tied ? "tied" : "free");
        auto child = Process::start({QUILLORY_PROCESS_CHILD, {"descriptors"}, true, true, {}, tied});
        ASSERT_TRUE(child.ok()) << child.error().text;
        const std::string listed = read_all(child->stdout_fd());
        ASSERT_TRUE(child->wait().ok());
        // Beyond its standard three, nothing but what this test itself was started with, if anything.
        std::istringstream lines(listed);
        for (std::string fd, target; lines >> fd >> target;)
            EXPECT_TRUE(before.contains(target)) << "the child has the program's " << target << " as " << fd;
    }
    // Ended rather than told to: a cat that inherited its own input's other end would wait for ever.
    ::kill(engine->pid(), SIGKILL);
    ASSERT_TRUE(engine->wait().ok());
}
