/*
 * Feeds version texts to the check that decides whether macOS is too old for the tools.
 */
#include "tools/macos_version.h"

#include <gtest/gtest.h>

using namespace quillory::tools;

TEST(MacosVersion, OnlyAReadableMajorBelow15Refuses) {
    struct Case {
        const char* output;
        bool too_old;
    };
    // Only the part before the first dot counts, after leading spaces and a plus sign. Text that
    // gives no number, or one too large, does not refuse: an unreadable version must not block
    // anyone.
    for (const Case& version :
         {Case{"14.7.1\n", true}, Case{"  14\n", true}, Case{"+9.0", true}, Case{"0", true},
          Case{"15.0\n", false}, Case{"15", false}, Case{"26.1", false}, Case{"", false}, Case{"\n", false},
          Case{"Darwin", false}, Case{"14a.1", false}, Case{"-14", false}, Case{"+", false},
          Case{".14", false}, Case{"1 4", false}, Case{"99999999999999999999999.1", false},
          Case{"14.\xff", true},
          Case{"\xff"
               "14",
               false}})
        EXPECT_EQ(macos_too_old(version.output), version.too_old) << version.output;
}
