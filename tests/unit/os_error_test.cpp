/*
 * Checks that error numbers turn into the system's own words, unaltered.
 */
#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(OsError, PassesOnTheSystemsOwnText) {
    EXPECT_EQ(quillory_lib::base::os_error_text(ENOENT), "No such file or directory");
    EXPECT_EQ(quillory_lib::base::os_error(EACCES).text, "Permission denied");
}
