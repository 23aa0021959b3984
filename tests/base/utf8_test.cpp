#include "base/utf8.h"

#include <gtest/gtest.h>

using quillory::base::utf8_lossy;

TEST(Utf8, LossyReplacesEachIllFormedSequenceByOneReplacementCharacter) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string fffd = "\xef\xbf\xbd";
    const Case cases[] = {
        {"plain \xe2\x82\xac", "plain \xe2\x82\xac"},
        {"a\xffz", "a" + fffd + "z"},
        {"\xe2\x82", fffd},                              // a cut-off sequence is one subpart
        {"\xed\xa0\x80", fffd + fffd + fffd},            // surrogates are not UTF-8
        {"\xc0\xaf", fffd + fffd},                       // nor are overlong forms
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
}
