/*
 * Tests the three steps that answer a login request, each on its own: reading the request line
 * from a stream, judging that line as a ticket, a failure reason or neither, and building the page
 * sent back. The line keeps its CRLF from the reader to the judge, so both are tested with it in
 * place. In-memory streams split the input, end it early or make a read fail, and their count of
 * consumed bytes shows where reading stopped.
 */
#include "base/memory_stream.h"
#include "login/login_request.h"
#include "login/request_reader.h"

#include <gtest/gtest.h>

using namespace quillory;
using login::judge_request_line;
using login::login_response;
using login::LoginResult;

namespace {

const std::string ticket(64, 'a');

// Gives the request line alone, CRLF included; tests that need headers or the blank line append
// them.
std::string request(const std::string& query) {
    return "GET /login?" + query + " HTTP/1.1\r\n";
}

using Chunks = std::vector<std::string>;
using Ending = base::MemoryStream::Ending;

} // namespace

TEST(LoginRequest, JudgesTicketsAndReasons) {
    // Sixteen digits four times over make the 64 characters of a ticket and cover every lower-case
    // hex digit.
    const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    struct Case {
        std::string line;
        std::optional<nlohmann::json> result;
    };
    // A ticket is exactly 64 lower-case hex digits, a reason is 1 to 20 lower-case letters, and
    // either must be the sole parameter. So 63 or 65 digits, a capital A, a g, 21 letters, or a
    // digit or underscore in the reason give no result. The method, path and parameter name must
    // match exactly too.
    const Case cases[] = {
        {request("ticket=" + hex), nlohmann::json{{"ticket", hex}}},
        {"GET /login?ticket=" + hex,
         nlohmann::json{{"ticket", hex}}}, // no version: the query runs to the end
        {request("failed=cancelled"), nlohmann::json{{"failed", "cancelled"}}},
        {request("failed=" + std::string(20, 'z')), nlohmann::json{{"failed", std::string(20, 'z')}}},
        {request("failed=a"), nlohmann::json{{"failed", "a"}}},
        {request("ticket=" + hex.substr(0, 63) + "A"), std::nullopt},
        {request("ticket=" + hex.substr(0, 63)), std::nullopt},
        {request("ticket=" + hex + "0"), std::nullopt},
        {request("ticket=" + hex + "&state=x"), std::nullopt},
        {request("ticket=" + hex.substr(0, 63) + "g"), std::nullopt},
        {request("failed=" + std::string(21, 'z')), std::nullopt},
        {request("failed=denied2"), std::nullopt},
        {request("failed=access_denied"), std::nullopt},
        {request("failed="), std::nullopt},
        {request("Ticket=" + hex), std::nullopt},
        {request("tickets=" + hex), std::nullopt},
        {request("x=1&ticket=" + hex), std::nullopt},
        {"GET /login?ticket=" + hex + "\r\n", std::nullopt}, // the line end belongs to the value
        {"POST /login?ticket=" + hex + " HTTP/1.1\r\n", std::nullopt},
        {"GET /login/?ticket=" + hex + " HTTP/1.1\r\n", std::nullopt},
        {"GET /favicon.ico HTTP/1.1\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = judge_request_line(c.line);
        // Once both sides agree on whether there is a result, c.result can be dereferenced below
        // without a check of its own.
        ASSERT_EQ(result.has_value(), c.result.has_value()) << c.line;
        if (result) {
            EXPECT_EQ(result->to_json(), *c.result) << c.line;
        }
    }
}

TEST(LoginRequest, ResponsesAreExactAndTheirLengthIsThePages) {
    const std::string page_start = "<!doctype html><meta charset=\"utf-8\"><title>Quillory</title><body "
                                   "style=\"margin:0;min-height:100vh;"
                                   "display:grid;place-items:center;background:#0b0b0c;color:#f2f2ee;font:"
                                   "17px/1.5 system-ui,sans-serif\"><p>";
    const std::pair<std::optional<LoginResult>, std::pair<std::string, std::string>> cases[] = {
        {LoginResult{LoginResult::Kind::Ticket, ticket},
         {"200 OK", "You can close this tab and go back to Quillory."}},
        {LoginResult{LoginResult::Kind::Failed, "denied"},
         {"200 OK", "You were not logged in. Go back to Quillory to try again."}},
        {std::nullopt, {"404 Not Found", "Nothing here."}},
    };
    for (const auto& [result, expected] : cases) {
        const auto& [status, text] = expected;
        // The expected Content-Length comes from this page, so a changed sentence needs changing
        // only in the table, while headers and their order are compared byte for byte.
        const std::string page = page_start + text + "</p>";
        EXPECT_EQ(login_response(result),
                  "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      std::to_string(page.size()) +
                      "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
                      "Connection: close\r\n\r\n" +
                      page);
    }
    // The answer never echoes the ticket back to the browser.
    EXPECT_EQ(login_response(LoginResult{LoginResult::Kind::Ticket, ticket}).find(ticket), std::string::npos);
}

TEST(LoginRequest, ReadsTheRequestLineAndSkipsTheHeaders) {
    const std::string line = request("ticket=" + ticket);
    {
        // Split across reads, headers to the blank line; nothing after the blank line is read.
        const std::string headers = "Host: x\r\nAccept: */*\r\n\r\n";
        // The first read ends after "GET /", and the second holds the rest of the line together
        // with all the headers. The consumed count must be the line plus 24 header bytes, which
        // shows that the third chunk was left alone.
        base::MemoryStream source(Chunks{line.substr(0, 5), line.substr(5) + headers, "never read"});
        auto read = login::read_request_line(source);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, line);
        EXPECT_EQ(source.consumed(), line.size() + headers.size());
    }
    {
        // A header read that fails after a good request line still leaves the line to judge.
        base::MemoryStream source(Chunks{line}, Ending::Failure);
        auto read = login::read_request_line(source);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, line);
    }
    {
        // The end of input before any line feed.
        base::MemoryStream source(Chunks{"GET /login?failed=x"});
        auto read = login::read_request_line(source);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, "GET /login?failed=x");
    }
}

TEST(LoginRequest, RefusesBadRequestLinesAndStopsAtTheBudget) {
    // The failure comes before a single byte, so there is no line to fall back on, unlike a
    // failure among the headers.
    base::MemoryStream silent(Chunks{}, Ending::Failure);
    EXPECT_FALSE(login::read_request_line(silent));
    // The byte 0xff occurs in no valid UTF-8 text, so the whole line is refused.
    base::MemoryStream not_utf8(Chunks{"GET /login?failed=\xff HTTP/1.1\r\n\r\n"});
    EXPECT_FALSE(login::read_request_line(not_utf8));

    // Endless headers: reading stops at the budget, line and headers counted together.
    Chunks chunks{request("failed=x")};
    // Each filler header is 10 + 20 + 2 = 32 bytes, 64000 in all, and no blank line ever comes, so
    // only the budget can end the reading. The budget must stay below that total for this test to
    // mean anything.
    for (int i = 0; i < 2000; ++i)
        chunks.push_back("X-Filler: " + std::string(20, 'f') + "\r\n");
    base::MemoryStream flood(chunks);
    auto read = login::read_request_line(flood);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, request("failed=x"));
    EXPECT_EQ(flood.consumed(), login::request_read_budget);

    // A request line longer than the budget is cut off there.
    base::MemoryStream long_line(Chunks{"GET /" + std::string(20000, 'a') + "\r\n"});
    auto cut = login::read_request_line(long_line);
    ASSERT_TRUE(cut);
    // The whole line would be 20007 bytes. The part within the budget is returned as a line
    // without its CRLF, not reported as an error.
    EXPECT_EQ(cut->size(), login::request_read_budget);
}
