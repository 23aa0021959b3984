/*
 * Checks two things about the durable replace that the new content alone does not show: the order
 * of its flushes and its rename, and the permissions of the file it leaves. The first test runs a
 * helper program under strace and reduces the log to named steps; the second calls the replace in
 * this process and asks stat.
 */
#include "base/process.h"
#include "saves/durable_file.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace quillory;
namespace fs = std::filesystem;

namespace {

// The flushes and renames in an strace log of one replace, named by what they act on.
std::vector<std::string> durable_steps(const std::string& log, const fs::path& folder,
                                       const fs::path& target) {
    std::vector<std::string> steps;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("rename") != std::string::npos) {
            steps.push_back("rename");
            continue;
        }
        if (line.find("sync") == std::string::npos)
            continue;
        // With -y strace prints the path behind a descriptor, as in fsync(3</tmp/a/target.txt.x>),
        // and the text between the brackets is taken. Without brackets both searches give npos,
        // and the whole line is kept so that it shows up in the failed comparison.
        const auto open = line.find('<'), close = line.find('>');
        const std::string path = open < close ? line.substr(open + 1, close - open - 1) : line;
        if (path == folder.string())
            steps.push_back("flush the folder");
        else if (path.starts_with(target.string() + "."))
            steps.push_back("flush the new file");
        else
            steps.push_back("flush " + path);
    }
    return steps;
}

} // namespace

TEST(DurableFile, FlushesTheNewDataBeforeTheRenameAndTheFolderAfterIt) {
    test_support::TempFolder temp;
    // strace prints resolved paths, so a symbolic link in the temporary folder's path would make
    // the comparisons in durable_steps fail.
    const fs::path folder = fs::canonical(temp.path());
    const fs::path target = folder / "target.txt";
    test_support::write_file(target, "old");
    const fs::path log = folder / "calls.log";
    base::ProcessOptions options{"/usr/bin/strace",
                                 {"-f", "-qq", "-y", "-o", log.string(), "-e",
                                  "trace=fsync,fdatasync,sync_file_range,syncfs,rename,renameat,renameat2",
                                  DURABLE_REPLACE, target.string(), "new"}};
    // LeakSanitizer's check at exit needs to trace the process, which strace already does.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    auto status = base::run_process(options);
    ASSERT_TRUE(status) << status.error().text;
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "strace or the replace failed";
    EXPECT_EQ(test_support::read_file(target), "new");
    EXPECT_EQ(durable_steps(test_support::read_file(log), folder, target),
              (std::vector<std::string>{"flush the new file", "rename", "flush the folder"}))
        << test_support::read_file(log);
}

TEST(DurableFile, TheNewFileIsItsOwnersAloneWhateverTheUmask) {
    test_support::TempFolder folder;
    const fs::path target = folder.path() / "private.json";
    // With a umask of 0 the system removes no permission bits, so 0600 has to come from the
    // replace itself. The umask belongs to the whole process and is put back before an assertion
    // can leave the test.
    const mode_t previous_umask = ::umask(0);
    auto replaced = saves::replace_file(target, "{}");
    ::umask(previous_umask);
    ASSERT_TRUE(replaced) << replaced.error().text;
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}
