// Unicode's own conformance files: every case of UTS #46's IdnaTestV2.txt through the domain-name step
// as a URL's host takes it, and the NFC column of every case of NormalizationTest.txt.

#include "url/idna.h"
#include "url/nfc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using quillory::url::to_nfc;
using quillory::url::idna::domain_to_ascii;

namespace {

const std::filesystem::path unicode_test_data = std::filesystem::path(QUILLORY_TEST_DATA) / "unicode";

// Reported one by one up to this many; past it only counted, so that a broken table does not bury the
// summary under thousands of lines.
constexpr int reported_failures = 40;

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fields of a data line, without its comment; none for a comment or blank line.
std::vector<std::string> fields(const std::string& line, char separator) {
    std::vector<std::string> result;
    const std::string data = line.substr(0, line.find('#'));
    if (trim(data).empty())
        return result;
    std::istringstream stream(data);
    for (std::string field; std::getline(stream, field, separator);)
        result.push_back(trim(field));
    if (!data.empty() && data.back() == separator)
        result.push_back("");
    return result;
}

// UTF-8 of any code point, surrogates included: a lone surrogate in a case becomes the bytes that
// UTF-8 would give it, which no valid UTF-8 holds, as a host string could not hold it either.
void append_code_point(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// IdnaTestV2's escapes \uXXXX and \x{XXXX} undone, and "" for the empty string.
std::string unescape(const std::string& field) {
    if (field == "\"\"")
        return "";
    std::string out;
    for (std::size_t i = 0; i < field.size();) {
        if (field.compare(i, 2, "\\u") == 0 && i + 6 <= field.size()) {
            append_code_point(out, static_cast<char32_t>(std::stoul(field.substr(i + 2, 4), nullptr, 16)));
            i += 6;
        } else if (field.compare(i, 3, "\\x{") == 0 && field.find('}', i) != std::string::npos) {
            const std::size_t close = field.find('}', i);
            append_code_point(
                out, static_cast<char32_t>(std::stoul(field.substr(i + 3, close - i - 3), nullptr, 16)));
            i = close + 1;
        } else {
            out += field[i++];
        }
    }
    return out;
}

// The status codes of a field such as "[B5, V7]".
std::vector<std::string> status_codes(const std::string& field) {
    std::vector<std::string> codes;
    std::istringstream stream(field.substr(1, field.size() - 2));
    for (std::string code; std::getline(stream, code, ',');) {
        if (!trim(code).empty())
            codes.push_back(trim(code));
    }
    return codes;
}

// The codes a URL's host leaves out, as it runs with CheckHyphens, VerifyDnsLength and
// UseSTD3ASCIIRules off; CheckBidi and CheckJoiners are on, so B and C codes count.
bool counts_for_a_url(const std::string& code) {
    static const std::set<std::string> left_out = {"V2", "V3", "A4_1", "A4_2", "U1"};
    return !left_out.contains(code);
}

std::vector<char32_t> code_point_list(const std::string& field) {
    std::vector<char32_t> result;
    std::istringstream stream(field);
    for (std::string hex; stream >> hex;)
        result.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    return result;
}

std::string shown(const std::u32string& text) {
    std::ostringstream out;
    for (char32_t c : text)
        out << std::hex << std::uppercase << static_cast<std::uint32_t>(c) << ' ';
    return out.str();
}

} // namespace

TEST(UnicodeConformance, PassesEveryIdnaTestV2CaseWithTheUrlSettings) {
    std::ifstream file(unicode_test_data / "IdnaTestV2.txt");
    ASSERT_TRUE(file) << "no test data at " << unicode_test_data;
    int total = 0, passed = 0, line_number = 0;
    for (std::string line; std::getline(file, line);) {
        ++line_number;
        const auto columns = fields(line, ';');
        if (columns.empty())
            continue;
        ASSERT_GE(columns.size(), 5u) << "line " << line_number;
        ++total;
        // Blank columns take the value of the one before them, as the file's header says.
        const std::string source = unescape(columns[0]);
        const std::string to_unicode = columns[1].empty() ? source : unescape(columns[1]);
        const std::string to_ascii = columns[3].empty() ? to_unicode : unescape(columns[3]);
        const std::string statuses = columns[4].empty() ? columns[2] : columns[4];
        const auto codes = status_codes(statuses.empty() ? "[]" : statuses);
        const bool should_fail = std::any_of(codes.begin(), codes.end(), counts_for_a_url);

        const auto result = domain_to_ascii(source);
        std::string problem;
        if (should_fail && result)
            problem = "became \"" + *result + "\" but should fail with " + statuses;
        else if (!should_fail && !result)
            problem = "failed but should become \"" + to_ascii + "\"";
        else if (!should_fail && *result != to_ascii)
            problem = "became \"" + *result + "\", expected \"" + to_ascii + "\"";
        if (problem.empty())
            ++passed;
        else if (total - passed <= reported_failures)
            ADD_FAILURE() << "IdnaTestV2.txt line " << line_number << " \"" << columns[0]
                          << "\": " << problem;
    }
    std::cout << "IdnaTestV2: " << passed << " of " << total << " cases pass" << std::endl;
    EXPECT_EQ(passed, total);
    EXPECT_GT(total, 6000);
}

TEST(UnicodeConformance, PassesTheNfcColumnOfEveryNormalizationTestCase) {
    std::ifstream file(unicode_test_data / "NormalizationTest.txt");
    ASSERT_TRUE(file) << "no test data at " << unicode_test_data;
    int total = 0, passed = 0, line_number = 0;
    bool in_part_one = false;
    std::vector<bool> in_part_one_source(0x110000, false);
    for (std::string line; std::getline(file, line);) {
        ++line_number;
        if (line.starts_with("@Part")) {
            in_part_one = line.starts_with("@Part1 ");
            continue;
        }
        const auto columns = fields(line, ';');
        if (columns.empty())
            continue;
        ASSERT_GE(columns.size(), 5u) << "line " << line_number;
        ++total;
        std::u32string c[5];
        for (int i = 0; i < 5; ++i) {
            const auto code_points = code_point_list(columns[i]);
            c[i].assign(code_points.begin(), code_points.end());
        }
        if (in_part_one)
            in_part_one_source[c[0][0]] = true;
        // c2 == toNFC(c1) == toNFC(c2) == toNFC(c3), and c4 == toNFC(c4) == toNFC(c5).
        const std::pair<int, int> checks[] = {{1, 0}, {1, 1}, {1, 2}, {3, 3}, {3, 4}};
        std::string problem;
        for (const auto& [expected, input] : checks) {
            const std::u32string nfc = to_nfc(c[input]);
            if (nfc != c[expected])
                problem += "NFC of column " + std::to_string(input + 1) + " is " + shown(nfc) + "; ";
        }
        if (problem.empty())
            ++passed;
        else if (total - passed <= reported_failures)
            ADD_FAILURE() << "NormalizationTest.txt line " << line_number << ": " << problem;
    }
    std::cout << "NormalizationTest: " << passed << " of " << total << " cases pass" << std::endl;
    EXPECT_EQ(passed, total);
    EXPECT_GT(total, 19000);

    // Every code point that part 1 does not list is its own NFC.
    int unchanged_failures = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (in_part_one_source[c] || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        const std::u32string text(1, c);
        if (to_nfc(text) != text && ++unchanged_failures <= reported_failures)
            ADD_FAILURE() << "U+" << shown(text) << "is not its own NFC but part 1 does not list it";
    }
    EXPECT_EQ(unchanged_failures, 0);
}
