/*
 * Holds the two text steps around a save up to their results: cleaning the name a page suggests,
 * and deriving the shown name and the temporary path from the chosen target. Neither touches the
 * disk, so the paths here need not exist.
 */
#include "saves/path_text.h"
#include "saves/save_write.h"
#include "saves/suggested_name.h"

#include <gtest/gtest.h>

using namespace quillory::saves;

TEST(SuggestedName, IsCutCleanedAndTrimmed) {
    struct Case {
        std::string name;
        std::string cleaned;
    };
    // The cleaned form ends in "b", so 200 characters are kept and only the "c" goes.
    const std::string long_name = std::string(199, 'a') + "bc"; // 201 characters
    // In the row with 25 spaces, the cut to 200 leaves 25 spaces and 175 x. Trimming first would
    // have left 200 x.
    const Case cases[] = {
        {"a/b:c\\d", "a b c d"},
        {"  report.pdf \t", "report.pdf"},
        {"tab\there\nnew\x7f", "tab here new"},
        {"c1\xc2\x85x\xc2\x9f", "c1 x"},          // U+0085 and U+009F are controls
        {"\xe3\x80\x80wide\xe3\x80\x80", "wide"}, // U+3000 is white space
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
        {"/", ""},
        {"", ""},
        {long_name, std::string(199, 'a') + "b"},
        {std::string(25, ' ') + std::string(225, 'x'), std::string(175, 'x')}, // cut before trimming
        {std::string(199, 'x') + "\xc3\xa9\xc3\xa9",
         std::string(199, 'x') + "\xc3\xa9"}, // characters, not bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean_suggested_name(c.name), c.cleaned) << c.name;
}

TEST(PathText, FileNameAndTemporaryPath) {
    EXPECT_EQ(file_name_text("/home/u/report.pdf"), "report.pdf");
    EXPECT_EQ(file_name_text("/home/u/folder/"), "folder");
    EXPECT_EQ(file_name_text("/"), "");
    EXPECT_EQ(file_name_text("/home/.."), "");
#ifdef _WIN32
    EXPECT_EQ(file_name_text(std::filesystem::path(L"/home/u/na\xd800me")), "na\xef\xbf\xbdme");
#else
    // The byte 0xff cannot occur in UTF-8, so it comes out as U+FFFD, the bytes ef bf bd.
    EXPECT_EQ(file_name_text("/home/u/na\xffme"), "na\xef\xbf\xbdme");
#endif
    // The temporary file sits in the target's own folder, which keeps the closing rename within
    // one file system.
    EXPECT_EQ(temporary_path("/home/u/report.pdf"), "/home/u/.report.pdf.quillory-part");
}
