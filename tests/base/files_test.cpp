/*
 * Tries open_file in CreateNew mode on names held by a file or a symbolic link, which it must
 * refuse, and on a free name, where the new file must be its owner's alone.
 */
#include "base/files.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace quillory;
namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

TEST(Files, ANewFileIsMadeOnlyWhereNothingIsAndForItsOwnerAlone) {
    test_support::TempFolder folder;
    const fs::path victim = folder.path() / "victim";
    write_file(victim, "precious");
    const fs::path planted_file = folder.path() / "planted-file";
    write_file(planted_file, "old");
    const fs::path link_to_victim = folder.path() / "link-to-victim";
    fs::create_symlink(victim, link_to_victim);
    const fs::path link_to_nothing = folder.path() / "link-to-nothing";
    // The target is missing, so a create that followed the link would succeed and leave a file
    // there for the exists check below to find.
    fs::create_symlink(folder.path() / "made-through-the-link", link_to_nothing);

    // Whatever someone put at the name stays as it was, and so does what a link there points to.
    for (const fs::path& planted : {planted_file, link_to_victim, link_to_nothing}) {
        auto opened = base::open_file(planted, base::FileMode::CreateNew);
        ASSERT_FALSE(opened) << planted;
        EXPECT_EQ(opened.error().text, "File exists") << planted;
    }
    EXPECT_EQ(read_file(planted_file), "old");
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::exists(folder.path() / "made-through-the-link"));

    // Private even when the umask would let everyone read it.
    const mode_t previous_umask = ::umask(0);
    // The umask is process-wide and ASSERT_TRUE returns on failure, so it is put back before the
    // result is looked at. With 0666 asked for and no umask, 0600 has to come from open_file
    // itself.
    auto made = base::open_file(folder.path() / "new", base::FileMode::CreateNew, 0666);
    ::umask(previous_umask);
    ASSERT_TRUE(made) << made.error().text;
    struct stat status {};
    ASSERT_EQ(::fstat(made->get(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}
