// The pure request rules: finding the head, header lookup, the loopback checks and body framing.

#include "base/utf8.h"
#include "mcp/loopback.h"
#include "mcp/request_body.h"
#include "mcp/request_head.h"
#include "mcp/text_rules.h"

#include <gtest/gtest.h>

namespace quillory::mcp {
namespace {

// The used count includes the blank line, so it is where the body starts: 16 + 9 + 2 = 27 in the
// first row, leaving out the four bytes of "body". The at_end flag says that no more bytes will
// come, which turns the same unfinished head from NeedMore into Invalid.
TEST(RequestHead, ScanFindsTheEndOfTheHeadOrSaysWhy) {
    struct Case {
        std::string bytes;
        bool at_end;
        ScanStatus status;
        std::size_t used;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nbody", false, ScanStatus::Done, 27},
        {"GET / HTTP/1.1\nHost: a\n\n", false, ScanStatus::Done, 24},
        {"GET / HTTP/1.1\r\nHost: a\r\n \t\r\n", false, ScanStatus::Done, 29}, // white-space line is blank
        {"GET / HTTP/1.1\r\nHost: a\r\n", false, ScanStatus::NeedMore, 0},
        {"GET / HTTP/1.1\r\nHost: a\r\n", true, ScanStatus::Invalid, 0}, // ended before the blank line
        {"GET / HTTP/1.1\r\nHost: a\r\n\r", true, ScanStatus::Done, 26}, // a last line without feed
        {"\r\nGET / HTTP/1.1\r\n\r\n", false, ScanStatus::Invalid, 0},   // blank line first
        {"", true, ScanStatus::Invalid, 0},
        {"GET /\xff HTTP/1.1\r\n\r\n", false, ScanStatus::Invalid, 0},   // not UTF-8
        {"GET /\xc3\xa9 HTTP/1.1\r\n\r\n", false, ScanStatus::Done, 20}, // UTF-8 is fine
    };
    for (const Case& c : cases) {
        HeadScan scan = scan_request_head(c.bytes, 0, c.at_end);
        EXPECT_EQ(scan.status, c.status) << c.bytes;
        // The 0 in the other rows is a filler and is not compared.
        if (c.status == ScanStatus::Done) {
            EXPECT_EQ(scan.used, c.used) << c.bytes;
        }
    }
}

// The first line with its line end is 16 bytes; "Host: a" has no feed yet, so the scan stops at
// that line's start and must see it again. The second scan starts at 16, yet its used count is
// still measured from the start of the buffer: 23 + 4 = 27.
TEST(RequestHead, ScanResumesWhereItStopped) {
    std::string bytes = "GET / HTTP/1.1\r\nHost: a";
    HeadScan first = scan_request_head(bytes, 0, false);
    ASSERT_EQ(first.status, ScanStatus::NeedMore);
    EXPECT_EQ(first.checked, 16u);
    bytes += "\r\n\r\n";
    HeadScan second = scan_request_head(bytes, first.checked, false);
    EXPECT_EQ(second.status, ScanStatus::Done);
    EXPECT_EQ(second.used, bytes.size());
}

// A missing target becomes "/", but two spaces in a row enclose an empty one that stays empty. The
// path is the target cut at the question mark, and the method keeps the case it was sent in.
TEST(RequestHead, RequestLineGivesMethodTargetAndPath) {
    struct Case {
        std::string line, method, target, path;
    };
    const Case cases[] = {
        {"GET", "GET", "/", "/"},
        {"GET  /", "GET", "", ""},
        {"POST /mcp?x=1 HTTP/1.1", "POST", "/mcp?x=1", "/mcp"},
        {"get /mcp", "get", "/mcp", "/mcp"},
        {"OPTIONS * HTTP/1.1", "OPTIONS", "*", "*"},
    };
    for (const Case& c : cases) {
        RequestHead head = parse_request_head(c.line + "\r\n\r\n");
        EXPECT_EQ(head.method, c.method) << c.line;
        EXPECT_EQ(head.target, c.target) << c.line;
        EXPECT_EQ(head.path, c.path) << c.line;
    }
}

// A line without a colon is passed over, and the split is at the first colon, so "first:1" stays
// whole. An absent header and an empty one both give "", so callers cannot tell them apart.
TEST(RequestHead, HeaderLookupTakesTheFirstMatchIgnoringCaseAndTrims) {
    RequestHead head = parse_request_head("GET / HTTP/1.1\r\nno colon here\r\nHOST :  first:1  \r\n"
                                          "host: second\r\nX-Empty:\r\n\r\n");
    EXPECT_EQ(head.header("host"), "first:1");
    EXPECT_EQ(head.header("x-empty"), "");
    EXPECT_EQ(head.header("origin"), "");
}

// The whole host name must match, with or without a port: a loopback name as a mere prefix, or a
// loopback address in the port's place, is refused. IPv6 needs its opening bracket.
TEST(Loopback, HostTable) {
    struct Case {
        std::string host;
        bool allowed;
    };
    const Case cases[] = {
        {"localhost", true},
        {"LOCALHOST:8080", true},
        {"127.0.0.1", true},
        {"127.0.0.1:3000", true},
        {"[::1]:3000", true},
        {"[::1]", true},
        {"[::1", true},
        {"::1", false},
        {"localhost.evil.com", false},
        {"localhostx:80", false},
        {"", false},
        {"127.0.0.2", false},
        {"evil.com:127.0.0.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_loopback_host(c.host), c.allowed) << c.host;
}

// The empty origin must pass because header() gives "" for a request without that header. The text
// "null" is a real value that browsers send for opaque origins, and it is refused.
TEST(Loopback, OriginTable) {
    struct Case {
        std::string origin;
        bool allowed;
    };
    const Case cases[] = {
        {"", true},
        {"http://localhost:6274", true},
        {"https://127.0.0.1", true},
        {"http://[::1]:8080", true},
        {"null", false},
        {"file://localhost", false},
        {"ws://localhost", false},
        {"http://evil.example", false},
        {"http://localhost.evil.example", false},
        {"HTTP://localhost", false}, // the scheme is compared as sent
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_allowed_origin(c.origin), c.allowed) << c.origin;
}

// Sizes are hexadecimal: "1a" is 1 * 16 + 10 = 26. Outer spaces, one plus sign and anything after
// a semicolon are tolerated. Sixteen f digits just fill 64 bits; one digit more gives nullopt
// instead of wrapping round. Bad lines must not give 0, since that size marks the last chunk.
TEST(RequestBody, ChunkSizeTable) {
    struct Case {
        std::string line;
        std::optional<std::uint64_t> size;
    };
    const Case cases[] = {
        {"0\r\n", 0},
        {"1a\r\n", 26},
        {"1A\r\n", 26},
        {"ff;name=value\r\n", 255},
        {" +10 ; ext\r\n", 16},
        {"ffffffffffffffff\r\n", UINT64_MAX},
        {"10000000000000000\r\n", std::nullopt}, // does not fit 64 bits
        {"\r\n", std::nullopt},
        {"+\r\n", std::nullopt},
        {"-1\r\n", std::nullopt},
        {"0x10\r\n", std::nullopt},
        {"g\r\n", std::nullopt},
        {"1 2\r\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_chunk_size(c.line), c.size) << c.line;
}

// The length includes the line end, hence 3 for "5\r\n". Without a feed, nullopt means that more
// bytes are needed, unless the input has ended. The budget stops a line that never ends: 2000
// digits are cut at 1024.
TEST(RequestBody, ChunkLineIsCutAtItsBudget) {
    EXPECT_EQ(chunk_size_line_length("5\r\nhello", 1024, false), 3u);
    EXPECT_EQ(chunk_size_line_length("5", 1024, false), std::nullopt);
    EXPECT_EQ(chunk_size_line_length("5", 1024, true), 1u);
    EXPECT_EQ(chunk_size_line_length(std::string(2000, '0'), 1024, false), 1024u);
}

// A value that is empty, negative, followed by letters or too big for 64 bits gives nullopt, which
// stays distinct from a length of 0. The chunked coding is found in any case, also at the end of a
// list.
TEST(RequestBody, ContentLengthAndChunkedTables) {
    EXPECT_EQ(parse_content_length("4194304"), 4194304u);
    EXPECT_EQ(parse_content_length("+7"), 7u);
    EXPECT_EQ(parse_content_length(""), std::nullopt);
    EXPECT_EQ(parse_content_length("-1"), std::nullopt);
    EXPECT_EQ(parse_content_length("12abc"), std::nullopt);
    EXPECT_EQ(parse_content_length("99999999999999999999"), std::nullopt);
    EXPECT_TRUE(is_chunked("chunked"));
    EXPECT_TRUE(is_chunked("gzip, CHUNKED"));
    EXPECT_FALSE(is_chunked("identity"));
}

// Trimming has to work on whole characters, not single bytes: the no-break space is the pair c2
// a0, while the last letter of "café" is c3 a9 and must survive uncut.
TEST(TextRules, TrimsUnicodeWhiteSpaceAndChecksUtf8) {
    EXPECT_EQ(trim_end("abc \t\r\n"), "abc");
    EXPECT_EQ(trim_end("abc\xc2\xa0"), "abc");           // no-break space
    EXPECT_EQ(trim("\xe3\x80\x80 x \xe2\x80\xa8"), "x"); // ideographic space, line separator
    EXPECT_EQ(trim_end("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_FALSE(base::is_valid_utf8("\xc0\xaf"));         // overlong
    EXPECT_FALSE(base::is_valid_utf8("\xed\xa0\x80"));     // surrogate
    EXPECT_FALSE(base::is_valid_utf8("\xf4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(base::is_valid_utf8("\xe2\x82"));         // cut short
    EXPECT_TRUE(base::is_valid_utf8("\xf0\x9f\x98\x80"));
}

} // namespace
} // namespace quillory::mcp
