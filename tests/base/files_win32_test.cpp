// Files on Windows, where a descriptor is a C runtime one over a handle of the system.

#include "base/files.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <io.h>

using namespace quillory::base;

TEST(FilesOnWindows, AReadAtAnOffsetLeavesThePositionWhereItWas) {
    const quillory::test_support::TempFolder folder("read-at");
    const auto path = folder.path() / "read-at.txt";
    quillory::test_support::write_file(path, "0123456789abcdef");
    {
        auto fd = open_file(path, FileMode::Read);
        ASSERT_TRUE(fd) << fd.error().text;
        char head[4] = {};
        ASSERT_EQ(::_read(fd->get(), head, 3), 3);

        struct Case {
            std::uint64_t offset;
            std::size_t size;
            std::string got;
        };
        const Case cases[] = {
            {10, 4, "abcd"},     // ahead of the position
            {0, 2, "01"},        // behind it
            {14, 8, "ef"},       // up to the end
            {16, 4, ""},         // at the end
            {1ull << 33, 4, ""}, // far beyond it, past what 32 bits hold
        };
        for (const auto& test : cases) {
            SCOPED_TRACE(test.offset);
            std::string buffer(test.size, '\0');
            auto got = read_at(fd->get(), buffer, test.offset);
            ASSERT_TRUE(got) << got.error().text;
            EXPECT_EQ(buffer.substr(0, *got), test.got);
        }
        char next[4] = {};
        ASSERT_EQ(::_read(fd->get(), next, 3), 3);
        EXPECT_EQ(std::string(next), "345") << "the reads at an offset moved the position";
    }
}
