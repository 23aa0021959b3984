#include "base/os_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace quillory::base;

TEST(OsError, PassesOnTheSystemsOwnText) {
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory");
    EXPECT_EQ(os_error(EACCES).text, "Permission denied");
}

// A code std::filesystem reports is named as the system names the same failure, whichever category
// the library put it in (on Windows it uses both).
TEST(OsError, AFailedFilesystemCallGivesTheSystemsOwnText) {
    const quillory::test_support::TempFolder temp("os-error");
    const auto& folder = temp.path();
    std::filesystem::create_directories(folder / "inside");
    const auto missing = folder / "missing.txt";
    struct Case {
        const char* name;
        std::function<std::error_code()> library;
        std::function<std::string()> system; // the same failure, asked of the system itself
    };
    const Case cases[] = {
        {"a folder that is not empty",
         [&] {
             std::error_code error;
             std::filesystem::remove(folder, error);
             return error;
         },
         [&] {
#ifdef _WIN32
             // The library removes a folder as a file first, and passes on that failure.
             EXPECT_FALSE(::DeleteFileW(folder.c_str()));
             return windows_error().text;
#else
             EXPECT_NE(::rmdir(folder.c_str()), 0);
             return os_error().text;
#endif
         }},
        {"a missing file",
         [&] {
             std::error_code error;
             (void)std::filesystem::file_size(missing, error);
             return error;
         },
         [&] {
             std::ifstream file(missing);
             EXPECT_FALSE(file.is_open());
             return os_error_text(ENOENT);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::error_code error = test.library();
        ASSERT_TRUE(error);
        EXPECT_EQ(os_error(error).text, test.system()) << error.category().name() << " " << error.value();
    }
}
