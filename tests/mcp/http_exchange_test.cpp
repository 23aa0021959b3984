// One request and its response over an in-memory stream: routes, checks, body rules and the exact
// bytes and writes of every response.

#include "base/memory_stream.h"
#include "mcp/http_exchange.h"
#include "mcp/icon.h"
#include "mcp/json_depth.h"

#include <gtest/gtest.h>

namespace quillory::mcp {
namespace {

using base::MemoryStream;

// Given to serve_request and to index_page alike, so the expected page matches only when the
// exchange puts this port into it. Nothing listens on it: the requests here run over a
// MemoryStream.
constexpr std::uint16_t port = 4321;
constexpr std::string_view cors_block = "Access-Control-Allow-Origin: http://localhost:6274\r\nVary: "
                                        "Origin\r\nAccess-Control-Allow-Methods: POST, "
                                        "OPTIONS\r\nAccess-Control-Allow-Headers: content-type, "
                                        "authorization, mcp-session-id, mcp-protocol-version, mcp-method, "
                                        "mcp-name\r\n";

// Answers {"echo": id} for messages with an id, nothing otherwise; counts what it saw and keeps the
// headers of the last request.
struct EchoHandler {
    // Messages in the order they were handled, one entry for each member of a batch, including
    // those that get no answer.
    std::vector<nlohmann::json> seen;
    McpHeaders headers;
    // The returned handler holds a pointer to this object, so the EchoHandler must outlive every
    // call made through it.
    RequestHandler handler() {
        return [this](const nlohmann::json& body, const McpHeaders& sent) {
            headers = sent;
            return answer_messages(body,
                                   [this](const nlohmann::json& message) -> std::optional<nlohmann::json> {
                                       seen.push_back(message);
                                       // A message that is no object, such as the bare JSON
                                       // strings in the body limit tests, is recorded in seen but
                                       // gets no answer, which the exchange turns into a 202.
                                       if (message.is_object() && message.contains("id"))
                                           return nlohmann::json{{"echo", message["id"]}};
                                       return std::nullopt;
                                   });
        };
    }
};

// What serve saw of one exchange: the result of serve_request, the bytes sent both as a whole and
// write by write, and how much of the input was taken. The tests use writes for the framing and
// consumed for where reading stopped.
struct Served {
    bool answered;
    std::string output;
    std::vector<std::string> writes;
    std::size_t consumed;
};

// Runs one exchange over the input held in memory. The piece argument sets how large the reads
// handed out may be, so a small value splits lines and bodies across reads. Pass echo to look at
// the messages afterwards; without it a local handler serves and is dropped.
Served serve(const std::string& input, ServerLimits limits = {}, std::size_t piece = 1 << 20,
             EchoHandler* echo = nullptr) {
    EchoHandler own;
    EchoHandler& handler = echo ? *echo : own;
    MemoryStream stream(input, piece);
    bool answered = serve_request(stream, limits, port, handler.handler());
    return {answered, stream.output(), stream.writes(), stream.consumed()};
}

// Builds a counted POST whose Content-Length is the byte size of the body: {"id":1} gives 8. Each
// line in extra_headers must bring its own CRLF, or it would run into Content-Length.
std::string post(const std::string& body, const std::string& extra_headers = "") {
    return "POST /mcp HTTP/1.1\r\nHost: localhost\r\n" + extra_headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HttpExchange, RoutesAnswerWithTheirStatusAndBody) {
    struct Case {
        std::string request_line;
        std::string status_line;
        std::string body;
    };
    // The edge cases pinned here: a bare GET gets the index page, a query does not change the
    // route, a doubled space loses the route, methods are matched by case (post gets 405), HEAD is
    // not treated as GET, and OPTIONS is answered on an unknown path too.
    const Case cases[] = {
        {"GET", "HTTP/1.1 200 OK", index_page(port)},
        {"GET / HTTP/1.1", "HTTP/1.1 200 OK", index_page(port)},
        {"GET /?x=1 HTTP/1.1", "HTTP/1.1 200 OK", index_page(port)},
        {"GET  /", "HTTP/1.1 404 Not Found", "Not found"},
        {"GET /mcp HTTP/1.1", "HTTP/1.1 405 Method Not Allowed", "Use POST"},
        {"PUT /mcp HTTP/1.1", "HTTP/1.1 405 Method Not Allowed", "Use POST"},
        {"post /mcp HTTP/1.1", "HTTP/1.1 405 Method Not Allowed", "Use POST"},
        {"HEAD / HTTP/1.1", "HTTP/1.1 404 Not Found", "Not found"},
        {"POST / HTTP/1.1", "HTTP/1.1 404 Not Found", "Not found"},
        {"OPTIONS /nowhere HTTP/1.1", "HTTP/1.1 204 No Content", ""},
        {"GET /icon.png HTTP/1.1", "HTTP/1.1 200 OK", std::string(icon_png())},
        {"GET /favicon.ico HTTP/1.1", "HTTP/1.1 200 OK", std::string(icon_png())},
    };
    for (const Case& c : cases) {
        Served served = serve(c.request_line + "\r\nHost: localhost\r\n\r\n");
        EXPECT_TRUE(served.answered) << c.request_line;
        EXPECT_TRUE(served.output.starts_with(c.status_line + "\r\n")) << c.request_line << "\n"
                                                                       << served.output;
        // The blank line in front ties the match to the whole body; for the 204 it shows that
        // nothing follows the head.
        EXPECT_TRUE(served.output.ends_with("\r\n\r\n" + c.body)) << c.request_line;
    }
}

TEST(HttpExchange, IndexPageIsExact) {
    EXPECT_EQ(index_page(8123),
              "<!doctype html><title>Quillory</title><link rel=icon type=image/png href=/icon.png>"
              "<p>Quillory server is running. Connect an MCP client to http://127.0.0.1:8123/mcp");
}

// The first write holds the status line and every header, each with its CRLF, the second only the
// empty line that ends the head, and the third the body. Content-Length 8 is the size of "Use
// POST".
TEST(HttpExchange, ResponseIsThreeWritesInTheExactHeaderOrder) {
    Served served = serve("GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost:6274\r\n\r\n");
    ASSERT_EQ(served.writes.size(), 3u);
    EXPECT_EQ(served.writes[0],
              "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\nContent-Length: 8\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nAllow: POST, OPTIONS\r\n" +
                  std::string(cors_block));
    EXPECT_EQ(served.writes[1], "\r\n");
    EXPECT_EQ(served.writes[2], "Use POST");
}

// The CORS lines depend on the request having an Origin, while Allow is sent either way.
TEST(HttpExchange, OptionsHasAllowAndCorsButNoContentType) {
    Served with_origin =
        serve("OPTIONS /x HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost:6274\r\n\r\n");
    EXPECT_EQ(with_origin.output, "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n"
                                  "Allow: POST, OPTIONS\r\n" +
                                      std::string(cors_block) + "\r\n");
    Served without = serve("OPTIONS /x HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(
        without.output,
        "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\nAllow: POST, OPTIONS\r\n\r\n");
}

// OPTIONS would get 204 on any path, so a 403 here shows that the host and origin check comes
// before the method is answered. Comparing the whole output also proves that no Access-Control
// line slips in.
TEST(HttpExchange, ForbiddenHostOrOriginGets403WithoutCors) {
    const std::string heads[] = {
        "Host: localhost.evil.example",
        "Host: ::1",
        "Host: 127.0.0.1\r\nOrigin: null",
        "Host: 127.0.0.1\r\nOrigin: ftp://localhost",
        "Host: 127.0.0.1\r\nOrigin: http://evil.example",
        "X-Other: 1", // no Host at all
    };
    for (const std::string& headers : heads) {
        Served served = serve("OPTIONS /mcp HTTP/1.1\r\n" + headers + "\r\n\r\n");
        EXPECT_EQ(served.output, "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 16\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\n\r\nForbidden origin")
            << headers;
    }
    // The host name matches in either case and with a port other than the server's own. The spaces
    // around the origin are trimmed before it is checked and echoed.
    Served allowed = serve("GET / HTTP/1.1\r\nHost: LOCALHOST:99\r\nOrigin:  http://localhost:6274 \r\n\r\n");
    EXPECT_NE(allowed.output.find("\r\nAccess-Control-Allow-Origin: http://localhost:6274\r\n"),
              std::string::npos);
}

TEST(HttpExchange, HeadsThatNeverEndAreClosedWithoutAResponse) {
    const std::string inputs[] = {
        "",
        "\r\n",
        "GET / HTTP/1.1\r\nHost: localhost\r\n",         // ends before the blank line
        "GET /\xff HTTP/1.1\r\nHost: localhost\r\n\r\n", // not UTF-8
        "GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
    };
    for (const std::string& input : inputs) {
        Served served = serve(input);
        EXPECT_FALSE(served.answered);
        EXPECT_TRUE(served.writes.empty());
    }
}

TEST(HttpExchange, HeadBudgetCountsEveryLineAndReadsStopThere) {
    ServerLimits limits;
    std::string head = "GET / HTTP/1.1\r\nHost: localhost\r\nX: ";
    // The 4 leaves room for the closing "\r\n\r\n", so the head fills the budget to its last byte,
    // with line ends counted.
    head += std::string(limits.head_budget - head.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(head.size(), limits.head_budget);
    EXPECT_TRUE(serve(head + "more bytes after").answered);
    // The budget ends inside a header line, so reading ends before the empty line.
    std::string over_budget = head.substr(0, head.size() - 4) + "aaaa\r\n\r\n";
    Served over = serve(over_budget);
    EXPECT_FALSE(over.answered);
    // The stream could hand over everything in one read, so stopping exactly here means each read
    // asks for no more than the budget has left.
    EXPECT_EQ(over.consumed, limits.head_budget);
}

TEST(HttpExchange, HeadBudgetHoldsForReadsThatDoNotDivideIt) {
    // Real sockets hand out reads of any size, so the budget cannot be met only on read boundaries.
    ServerLimits limits;
    // Three budgets long, so reading stops because of the budget and not because the input ran
    // out.
    const std::string endless_head =
        "GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(3 * limits.head_budget, 'a') + "\r\n\r\n";
    for (std::size_t piece : {1000, 3000, 8191}) {
        Served served = serve(endless_head, limits, piece);
        EXPECT_FALSE(served.answered) << piece;
        EXPECT_EQ(served.consumed, limits.head_budget) << piece;
    }
}

TEST(HttpExchange, OneByteReadsServeTheSameAnswer) {
    // With reads of one byte, each CRLF and the counted body arrive in parts, and the output must
    // still be identical.
    std::string body = R"({"id":1,"jsonrpc":"2.0","method":"ping"})";
    EXPECT_EQ(serve(post(body), {}, 1).output, serve(post(body)).output);
}

TEST(HttpExchange, CountedBodyOfExactlyTheLimitIsReadAndOneMoreIsRefusedUnread) {
    ServerLimits limits;
    // The two quotes count towards the limit, so max_body - 2 letters make a valid JSON string of
    // exactly max_body bytes.
    std::string body = "\"" + std::string(limits.max_body - 2, 'x') + "\"";
    EchoHandler echo;
    Served served = serve(post(body), limits, 1 << 20, &echo);
    EXPECT_TRUE(served.output.starts_with("HTTP/1.1 202 Accepted\r\n"));
    ASSERT_EQ(echo.seen.size(), 1u);
    EXPECT_EQ(echo.seen[0].get<std::string>().size(), limits.max_body - 2);

    // 4194305 is one more than 4 MiB (4194304). No body follows, so the 413 can come only from the
    // header: trying to read the body would hit the end of the input and close without a response.
    std::string head = "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4194305\r\n\r\n";
    Served refused = serve(head);
    EXPECT_EQ(refused.output, "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 17\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n\r\nRequest too large");
}

TEST(HttpExchange, MissingOrBadContentLengthMeansAnEmptyBody) {
    const std::string parse_error =
        R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    for (const std::string& header : {std::string(""), std::string("Content-Length: ten\r\n")}) {
        // The bytes after the head would be a valid message with an id. The parse error shows that
        // they are not taken as the body when no usable length is given.
        Served served = serve("POST /mcp HTTP/1.1\r\nHost: localhost\r\n" + header + "\r\n{\"id\":1}");
        EXPECT_EQ(served.output, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: " +
                                     std::to_string(parse_error.size()) +
                                     "\r\nContent-Type: application/json\r\n\r\n" + parse_error);
    }
}

TEST(HttpExchange, ChunkedBodyWithExtensionsAndEitherHexCase) {
    std::string body = R"({"id":"chunks","jsonrpc":"2.0","method":"ping"})"; // 47 bytes
    // The sizes a, 1B and +a are 10, 27 and 10, which add up to the 47 bytes. They cover an
    // extension, a space before the semicolon, both letter cases and a plus sign. XY stands where
    // the third chunk's CRLF would be, showing that those two bytes are skipped unchecked, and the
    // body ends at the zero size line with no empty line after it.
    std::string chunked = "a;name=value\r\n" + body.substr(0, 10) + "\r\n" + "1B ; x\r\n" +
                          body.substr(10, 27) + "\r\n" + "+a\r\n" + body.substr(37) + "XY" + "0\r\n";
    EchoHandler echo;
    // Chunked is found in a list and in any case, and it wins over the Content-Length of 3. Reads
    // of 5 bytes split the size lines and the data.
    Served served = serve("POST /mcp HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: gzip, Chunked\r\n"
                          "Content-Length: 3\r\n\r\n" +
                              chunked,
                          {}, 5, &echo);
    EXPECT_TRUE(served.output.ends_with("\r\n\r\n{\"echo\":\"chunks\"}")) << served.output;
    ASSERT_EQ(echo.seen.size(), 1u);
    EXPECT_EQ(echo.seen[0].dump(), nlohmann::json::parse(body).dump());
}

TEST(HttpExchange, BrokenBodiesCloseWithoutAResponse) {
    const std::string te = "POST /mcp HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string inputs[] = {
        post("{\"id\":1}").substr(0, 60),                       // counted body cut short
        te + "zz\r\n{}\r\n0\r\n",                               // bad chunk size
        te + "5\r\n{}",                                         // chunk cut short
        te + "2\r\n{}\r",                                       // chunk end cut short
        te,                                                     // no size line at all
        te + "2;" + std::string(2000, 'e') + "\r\n{}\r\n0\r\n", // the cut size line leaves the rest as data
    };
    for (const std::string& input : inputs) {
        Served served = serve(input);
        // No writes at all sets these apart from the malformed JSON and oversized bodies, which
        // are answered with 400 and 413.
        EXPECT_TRUE(served.writes.empty()) << input.substr(0, 120) << "\n" << served.output;
    }
}

TEST(HttpExchange, ChunkedBodyOverTheLimitGets413) {
    ServerLimits limits;
    limits.max_body = 10;
    std::string te = "POST /mcp HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The quoted string is 6 bytes and the 4 spaces make 10, exactly the limit. Trailing spaces
    // are valid JSON, so the body parses and, having no id, gets 202. In the next check a fifth
    // space makes 11.
    EXPECT_TRUE(
        serve(te + "6\r\n\"abcd\"\r\n4\r\n    \r\n0\r\n", limits).output.starts_with("HTTP/1.1 202 "));
    EXPECT_TRUE(
        serve(te + "6\r\n\"abcd\"\r\n5\r\n     \r\n0\r\n", limits).output.starts_with("HTTP/1.1 413 "));
    // Sixteen f digits are 2^64 - 1, the largest 64-bit size. No data follows, so the refusal
    // rests on the size line alone.
    EXPECT_TRUE(serve(te + "ffffffffffffffff\r\n", limits).output.starts_with("HTTP/1.1 413 "));
}

TEST(HttpExchange, ContinueLineComesFirst) {
    Served served = serve(post(R"({"id":2})", "Expect: 100-Continue\r\n"));
    // The interim line is a write of its own ahead of the usual three. It has to go out before the
    // body is read, since a client that sent Expect may hold its body back until it arrives.
    ASSERT_EQ(served.writes.size(), 4u);
    EXPECT_EQ(served.writes[0], "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_TRUE(served.writes[1].starts_with("HTTP/1.1 200 OK\r\n"));
    // The whole value must match, so a longer one that merely starts with 100-continue gets no
    // interim line.
    Served other = serve(post(R"({"id":2})", "Expect: 100-continue-please\r\n"));
    EXPECT_TRUE(other.writes[0].starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST(HttpExchange, BatchesCollectAnswersInOrderAndNotificationsAloneGet202) {
    // The middle message has no id and leaves no gap in the answer array, and the ids keep their
    // types, a number and a string.
    Served batch = serve(post(R"([{"id":1},{"method":"x"},{"id":"two"}])"));
    EXPECT_TRUE(batch.output.ends_with("\r\n\r\n[{\"echo\":1},{\"echo\":\"two\"}]")) << batch.output;
    // An empty batch, a batch of notifications and a single notification all end the same way: no
    // answers, so no body and no Content-Type.
    for (const std::string& body : {std::string("[]"), std::string(R"([{"method":"a"},{"method":"b"}])"),
                                    std::string(R"({"method":"a"})")}) {
        Served served = serve(post(body));
        EXPECT_EQ(served.output, "HTTP/1.1 202 Accepted\r\nConnection: close\r\nContent-Length: 0\r\n\r\n")
            << body;
    }
}

TEST(HttpExchange, BodiesNestedTooDeeplyAreRefusedAsParseErrors) {
    // A depth of 2 gives [[]]. At the allowed depth the body parses and gets 202, as arrays carry
    // no id; one level more is refused.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(serve(post(nested(max_json_depth))).output.starts_with("HTTP/1.1 202 Accepted\r\n"));
    EXPECT_TRUE(serve(post(nested(max_json_depth + 1))).output.starts_with("HTTP/1.1 400 Bad Request\r\n"));
    // About 2 MB, which is below the default body limit, so it is the depth that is refused and
    // not the size.
    Served deep = serve(post("[" + nested(1000000) + "]"));
    EXPECT_TRUE(deep.output.ends_with(
        R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"));
    // Brackets inside strings do not count.
    std::string in_strings = R"({"id":")" + std::string(5000, '[') + R"(\"","x":"]]"})";
    // The string also holds an escaped quote after its brackets. Taking that quote for the end of
    // the string would throw off which later brackets count.
    EXPECT_TRUE(serve(post(in_strings)).output.starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST(HttpExchange, PersistentConnectionStillGetsOneResponse) {
    std::string body = R"({"id":1})";
    // Two full requests back to back. Three writes are one response, so the second request goes
    // unanswered even though the first asked for keep-alive.
    std::string twice = post(body, "Connection: keep-alive\r\n") + post(body);
    Served served = serve(twice);
    EXPECT_EQ(served.writes.size(), 3u);
    EXPECT_NE(served.output.find("Connection: close\r\n"), std::string::npos);
}

} // namespace
} // namespace quillory::mcp
