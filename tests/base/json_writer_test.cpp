/*
 * Pins down the exact bytes write_json gives: which characters it escapes, how it orders and
 * spaces an object, and what becomes of text that is not UTF-8.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

using quillory::base::write_json;

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string text;
        std::string written;
    };
    // The text with a zero byte carries its length, 3, since a plain literal would end at that
    // byte.
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x1b", R"("\u001b")"},
        {"a/b", R"("a/b")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write_json(c.text), c.written) << c.written;
}

TEST(JsonWriter, WritesCompactObjectsInByteOrderOfNames) {
    // Z is 0x5a, d is 0x64 and the last name starts with 0xc3, hence the order expected below.
    nlohmann::json value = {{"run", "r1"},  {"line", "x"},         {"Zed", 1},
                            {"done", true}, {"\xc3\xa9", nullptr}, {"list", {1, 2.5, "three"}}};
    EXPECT_EQ(write_json(value), R"({"Zed":1,"done":true,"line":"x","list":[1,2.5,"three"],"run":"r1",")"
                                 "\xc3\xa9"
                                 R"(":null})");
}

TEST(JsonWriter, ReplacesInvalidUtf8InsteadOfFailing) {
    EXPECT_EQ(write_json(std::string("a\xff"
                                     "b")),
              "\"a\xef\xbf\xbd"
              "b\"");
    EXPECT_EQ(write_json(std::string("\xc3")), "\"\xef\xbf\xbd\"");
    // ED A0 80 would encode a surrogate, which UTF-8 forbids. Only the six characters up to the
    // value's opening quote are compared, so the number of replacements is left open.
    EXPECT_EQ(write_json(nlohmann::json{{"k", std::string("\xed\xa0\x80")}}).substr(0, 6), "{\"k\":\"");
}
