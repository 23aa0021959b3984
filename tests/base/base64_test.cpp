#include "base/base64.h"

#include <gtest/gtest.h>

#include <random>

using quillory::base::base64_decode;
using quillory::base::base64_encode;

TEST(Base64, MatchesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), bytes) << text;
    }
}

TEST(Base64, RoundTripsEveryByteAtEveryLength) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 300; ++length) {
        std::string bytes(length, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    }
}

TEST(Base64, RefusesAnythingButStrictText) {
    const char* refused[] = {
        "Zg",     // padding missing
        "Zg=",    // padding short
        "Zm9v\n", // white space
        "Zm 9v",  // white space inside
        "Zh==",   // stray bits in the last character
        "Zm9=",   // stray bits with one "="
        "Zm-v",   // URL-safe alphabet
        "Zm_v",
        "Z===",     // too much padding
        "Zg==Zm9v", // padding in the middle
        "====",     "Zm9v\xc3\xa9\xc3\xa9",
    };
    for (const char* text : refused)
        EXPECT_FALSE(base64_decode(text).has_value()) << text;
}
