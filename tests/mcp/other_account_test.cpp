// The bridge on the loopback address, which every account on the machine shares: a program of another
// account is answered as a foreign Origin is, whatever headers it sends, and the page sees nothing of
// it; the user's own client is served as before.

#include "base/json_writer.h"
#include "mcp_app.h"
#include "raw_http.h"
#include "support/other_account.h"

#include <gtest/gtest.h>

#include <future>

namespace quillory::mcp {
namespace {

const std::string refusal = "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 16\r\n"
                            "Content-Type: text/plain; charset=utf-8\r\n\r\nForbidden origin";

TEST(OtherAccount, IsRefusedEveryRequestAndTheUsersOwnToolCallStillRuns) {
    if (auto reason = test_support::no_other_account())
        GTEST_SKIP() << *reason;
    test::McpApp app;
    const std::string url = "http://127.0.0.1:" + std::to_string(app.port());
    const std::string call =
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo","arguments":{"text":"x"}}})";
    const std::vector<std::string> post = {"--include", "--request", "POST", "--header",
                                           "Content-Type: application/json"};
    struct Case {
        std::string what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"a tool call", {"--data", call, url + "/mcp"}},
        {"a tool call from a loopback page",
         {"--header", "Origin: http://localhost:3000", "--data", call, url + "/mcp"}},
        // Refused before the body: no "100 Continue" is sent for it.
        {"a body that waits for 100 Continue",
         {"--header", "Expect: 100-continue", "--data", std::string(64 << 10, ' ') + call, url + "/mcp"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = post;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto other = test_support::curl_as_nobody(arguments);
        ASSERT_TRUE(other) << other.error().text;
        EXPECT_EQ(other->output, refusal) << c.what;
    }
    for (const char* path : {"/", "/icon.png"}) {
        auto other = test_support::curl_as_nobody({"--include", url + path});
        ASSERT_TRUE(other) << other.error().text;
        EXPECT_EQ(other->output, refusal) << path;
    }
    EXPECT_TRUE(app.platform().scripts("main").empty());
    EXPECT_EQ(app.mcp().pending_calls(), 0u);

    auto answer = std::async(std::launch::async, [&] { return test::post_mcp(app.port(), call); });
    EXPECT_EQ(base::write_json(app.page_call(0)), R"({"args":{"text":"x"},"id":1,"name":"echo","t":"call"})");
    EXPECT_TRUE(app.reply(1, "said x").ok());
    test::RawResponse own = answer.get();
    EXPECT_EQ(own.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(own.json()["result"]["content"][0]["text"], "said x");
    EXPECT_EQ(app.platform().scripts("main").size(), 1u);
}

} // namespace
} // namespace quillory::mcp
