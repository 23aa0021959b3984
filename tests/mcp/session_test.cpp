// The MCP session over real HTTP on 127.0.0.1: the JSON-RPC message rules, the handshake, the tool
// list, and tool calls answered by the page through mcp_reply.

#include "mcp_app.h"
#include "raw_http.h"
#include "support/eventually.h"

#include "base/base64.h"
#include "base/json_writer.h"
#include "config/settings.h"
#include "mcp/icon.h"
#include "mcp/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace quillory::mcp {
namespace {

using test::McpApp;
using test::post_mcp;

// The members stand in alphabetical order, as the server writes them, so the text can be pasted
// into an expected body as well as parsed.
std::string icon_list_text() {
    return R"([{"mimeType":"image/png","sizes":["64x64"],"src":"data:image/png;base64,)" +
           base::base64_encode(icon_png()) + R"("}])";
}

// Compares whole bodies byte by byte, which pins the order of the members and the exact form of
// the id as well as the result. All messages go to one server, each on a connection of its own.
TEST(Session, MessageTable) {
    McpApp app;
    struct Case {
        std::string message;
        std::string answer; // empty: no answer, HTTP 202
    };
    // An id comes back with its type and value kept: 18446744073709551615 is the largest unsigned
    // 64-bit number and would be rounded if it passed through a double. Only the members of an
    // object id change order, from b, a to a, b. A message with an id but no method gets no
    // answer, while {} has neither and is an invalid request with id null. An id of null makes a
    // valid method a notification, yet with the method 5 it is still answered as invalid.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":0,"method":"ping","params":{}})",
         R"({"id":0,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a\"b","method":"ping"})", R"({"id":"a\"b","jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":-7,"method":"ping"})", R"({"id":-7,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
         R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", R"({"id":true,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":{"b":1,"a":[2]},"method":"ping"})",
         R"({"id":{"a":[2],"b":1},"jsonrpc":"2.0","result":{}})"},
        {R"({"id":7})", ""},
        {R"({"id":7,"result":{}})", ""},
        {R"({"id":7,"method":5})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":7,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"1.0","id":"x","method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":"x","jsonrpc":"2.0"})"},
        {R"({})", R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {R"(42)", R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":null,"method":5})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", ""},
        {R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":3,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":3,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"nope"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"Echo"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: Echo"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":5}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":4,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":4,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"not an object"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: not an object"},"id":4,"jsonrpc":"2.0"})"},
    };
    for (const Case& c : cases) {
        test::RawResponse response = post_mcp(app.port(), c.message);
        // An empty answer in the table stands for 202 with no body; such a response is not checked
        // for a Content-Type.
        if (c.answer.empty()) {
            EXPECT_EQ(response.status_line, "HTTP/1.1 202 Accepted") << c.message;
            EXPECT_EQ(response.body, "") << c.message;
        } else {
            EXPECT_EQ(response.status_line, "HTTP/1.1 200 OK") << c.message;
            EXPECT_EQ(response.header("Content-Type"), "application/json") << c.message;
            EXPECT_EQ(response.body, c.answer) << c.message;
        }
    }
    // The tools/call rows all name tools that are not in the list, so each must be turned down
    // before anything reaches the window.
    EXPECT_TRUE(app.platform().scripts("main").empty()); // no tool ran
}

// A tool call without an id, or with id null, has nobody to answer, so it gets 202 and the page
// never hears of it, although echo is a known tool. The third message shows that wrapping it in a
// batch makes no difference.
TEST(Session, NotificationToolCallIsNotRun) {
    McpApp app;
    // The loop variable is a std::string on purpose: a bare literal converts equally well to
    // std::string and to nlohmann::json, and the call to post_mcp would be ambiguous. The other
    // tests wrap their literals in std::string for the same reason.
    for (const std::string message :
         {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"echo"}})",
          R"({"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"echo"}})",
          R"([{"jsonrpc":"2.0","method":"tools/call","params":{"name":"echo"}}])"}) {
        EXPECT_EQ(post_mcp(app.port(), message).status_line, "HTTP/1.1 202 Accepted");
    }
    EXPECT_TRUE(app.platform().scripts("main").empty());
}

TEST(Session, InitializeNegotiatesTheVersionAndDescribesTheServer) {
    McpApp app;
    struct Case {
        std::string params;
        std::string version;
    };
    // A spoken version is echoed back. Anything else gets 2025-11-25 instead of an error: an
    // unknown date, the number 20250326 although its digits match a spoken version, and params
    // that are no object.
    const Case cases[] = {
        {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"({"protocolVersion":"2024-11-05","capabilities":{}})", "2024-11-05"},
        {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"({"protocolVersion":"2099-01-01"})", "2025-11-25"},
        {R"({"protocolVersion":20250326})", "2025-11-25"},
        {R"(null)", "2025-11-25"},
        {R"("text")", "2025-11-25"},
    };
    for (const Case& c : cases) {
        std::string message = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)" + c.params + "}";
        // The instructions and the origin are pasted in unescaped, so a quote or line break in
        // either would make this comparison fail even if the server wrote it correctly.
        std::string expected =
            R"({"id":0,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":true}},"instructions":")" +
            std::string(instructions) + R"(","protocolVersion":")" + c.version +
            R"(","serverInfo":{"icons":)" + icon_list_text() +
            R"(,"name":"quillory","title":"Quillory","version":"0.7.0","websiteUrl":")" +
            std::string(config::frontend_origin) + R"("}}})";
        EXPECT_EQ(post_mcp(app.port(), message).body, expected) << c.params;
    }
    // The table rows always write a params member; this request has none at all and must fall back
    // to the same version.
    EXPECT_EQ(post_mcp(app.port(), std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"))
                  .json()["result"]["protocolVersion"],
              "2025-11-25");
}

// The cursor in the request has no effect: the whole list comes back in one answer.
TEST(Session, ToolListCarriesTheProgramsIconOnEveryObject) {
    McpApp app;
    test::RawResponse response = post_mcp(
        app.port(), std::string(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})"));
    nlohmann::json tools = test::sample_tools();
    // The first tool comes without icons and gains them, the second brings its own, which are
    // replaced. The third element is a plain string and must pass through unchanged, so it is left
    // alone here.
    tools[0]["icons"] = nlohmann::json::parse(icon_list_text());
    tools[1]["icons"] = nlohmann::json::parse(icon_list_text());
    EXPECT_EQ(response.body,
              base::write_json({{"id", 1}, {"jsonrpc", "2.0"}, {"result", {{"tools", tools}}}}));
}

// Uses RunningApp directly because the constructor of McpApp already calls mcp_start with a list
// of tools.
TEST(Session, ToolListIsEmptyBeforeAnyStart) {
    test_support::RunningApp running;
    install(running.app());
    running.start();
    // No server is listening yet, so there is no port to post to; the message goes straight to the
    // handler.
    auto answer = handle_message(running.app().state<Mcp>(),
                                 nlohmann::json::parse(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(base::write_json(*answer), R"({"id":1,"jsonrpc":"2.0","result":{"tools":[]}})");
}

TEST(Session, ToolCallGoesToThePageAndItsReplyComesBack) {
    McpApp app;
    // The post blocks until the page has replied, so it runs on a thread of its own while this one
    // plays the page: wait for the script, then call mcp_reply.
    auto answer = std::async(std::launch::async, [&] {
        return post_mcp(app.port(),
                        std::string(R"({"jsonrpc":"2.0","id":"c1","method":"tools/call",)"
                                    R"("params":{"name":"echo","arguments":{"text":"hi \"there\""}}})"));
    });
    nlohmann::json call = app.page_call(0);
    // The id the page sees is the bridge's own count, here 1, and not the client's "c1". The reply
    // must use the former, and the client's answer carries the latter.
    EXPECT_EQ(base::write_json(call), R"({"args":{"text":"hi \"there\""},"id":1,"name":"echo","t":"call"})");
    // The line break and the quotes check that the text survives both the command and the JSON
    // answer.
    EXPECT_EQ(app.reply(1, "said: hi\n\"there\"", false).value(), nullptr);
    EXPECT_EQ(
        answer.get().body,
        R"({"id":"c1","jsonrpc":"2.0","result":{"content":[{"text":"said: hi\n\"there\"","type":"text"}],)"
        R"("isError":false}})");

    // No "arguments": the page gets null; an error reply sets isError.
    auto second = std::async(std::launch::async, [&] {
        return post_mcp(
            app.port(),
            std::string(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_state"}})"));
    });
    // Scripts handed to the window pile up, so the second call is at index 1 while the first stays
    // at 0.
    EXPECT_EQ(app.page_call(1)["args"], nullptr);
    EXPECT_TRUE(app.reply(2, "bench is busy", true).ok());
    EXPECT_EQ(
        second.get().json()["result"],
        nlohmann::json::parse(R"({"content":[{"text":"bench is busy","type":"text"}],"isError":true})"));
    // The server counts a connection until its own thread has closed it, a moment after the client has.
    test_support::eventually([&] { return app.mcp().active_connections() == 0u; });
    // The wait above does not report its outcome here, so the count is compared once more.
    EXPECT_EQ(app.mcp().active_connections(), 0u);
}

TEST(Session, CallsOnTwoConnectionsGetConsecutiveIdsAndAnswerInAnyOrder) {
    McpApp app;
    // The id is captured by value since the parameter is gone once the lambda returns, perhaps
    // before the thread has read it. The app may be captured by reference: the futures are
    // declared after it, so they are destroyed first, and destroying them waits for their threads.
    auto call = [&](const std::string& id) {
        return std::async(std::launch::async, [&app, id] {
            return post_mcp(app.port(), R"({"jsonrpc":"2.0","id":")" + id +
                                            R"(","method":"tools/call","params":{"name":"echo"}})");
        });
    };
    auto first = call("first");
    // Waiting for the first script before sending the second call settles which of them gets id 1.
    // Started together, they could arrive in either order.
    ASSERT_EQ(app.page_call(0)["id"], 1);
    auto second = call("second");
    ASSERT_EQ(app.page_call(1)["id"], 2);

    EXPECT_TRUE(app.reply(2, "to second").ok());
    test::RawResponse second_answer = second.get();
    EXPECT_EQ(second_answer.json()["id"], "second");
    EXPECT_EQ(second_answer.json()["result"]["content"][0]["text"], "to second");
    // The reply to call 2 must not release call 1, which is still waiting after another 100 ms.
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    EXPECT_TRUE(app.reply(1, "to first").ok());
    EXPECT_EQ(first.get().json()["result"]["content"][0]["text"], "to first");
    // A second reply to an answered call changes nothing and still answers null.
    EXPECT_EQ(app.reply(1, "again").value(), nullptr);
    // An id that was never given out is treated like one already answered: the command succeeds
    // with null.
    EXPECT_EQ(app.reply(999, "never asked").value(), nullptr);
}

// The wait is cut to 300 ms to keep the test short. The error text is fixed and says 60 seconds
// whatever reply_wait holds.
TEST(Session, UnansweredCallTimesOutAndALateReplyIsIgnored) {
    McpOptions options;
    options.reply_wait = std::chrono::milliseconds(300);
    McpApp app(options);
    // This post can run on the test's own thread, because the time-out ends it without a reply.
    test::RawResponse answer =
        post_mcp(app.port(),
                 std::string(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"echo"}})"));
    EXPECT_EQ(answer.body, R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":"error: Quillory did not )"
                           R"(answer within 60 seconds","type":"text"}],"isError":true}})");
    // Id 1 belongs to the call that has just timed out; the reply finds nobody waiting and still
    // answers null.
    EXPECT_EQ(app.reply(1, "too late").value(), nullptr);

    // The next call is not disturbed by the late reply.
    auto next = std::async(std::launch::async, [&] {
        return post_mcp(
            app.port(),
            std::string(R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"echo"}})"));
    });
    // The timed-out call used up both script index 0 and id 1. The 300 ms apply to this call as
    // well, so the reply has to follow promptly.
    ASSERT_EQ(app.page_call(1)["id"], 2);
    EXPECT_TRUE(app.reply(2, "in time").ok());
    EXPECT_EQ(next.get().json()["result"]["content"][0]["text"], "in time");
}

// The calls of a batch share one connection and run in order, so the second reaches the page only
// after the first has its reply.
TEST(Session, BatchOfTwoCallsRunsThemOneAfterAnother) {
    McpApp app;
    auto answer = std::async(std::launch::async, [&] {
        return post_mcp(
            app.port(),
            std::string(R"([{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo"}},)"
                        R"({"jsonrpc":"2.0","method":"notifications/x"},)"
                        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo"}}])"));
    });
    ASSERT_EQ(app.page_call(0)["id"], 1);
    // A second script within these 100 ms would mean that both calls were running at once.
    EXPECT_FALSE(app.platform().wait_for_scripts("main", 2, std::chrono::milliseconds(100)));
    EXPECT_TRUE(app.reply(1, "one").ok());
    ASSERT_EQ(app.page_call(1)["id"], 2);
    EXPECT_TRUE(app.reply(2, "two").ok());
    nlohmann::json answers = answer.get().json();
    // Three messages give two answers, because the notification between the calls adds nothing to
    // the array.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["result"]["content"][0]["text"], "one");
    EXPECT_EQ(answers[1]["result"]["content"][0]["text"], "two");
}

// The server outlives the window and still answers. No reply is ever sent, so the result has to
// come from the check for a closed window.
TEST(Session, CallWithTheWindowClosedAnswersAtOnce) {
    McpApp app;
    // The window is closed and the app joined before the request, so the call cannot slip in while
    // the window is still open.
    app.platform().close_window("main");
    app.running().join();
    test::RawResponse answer =
        post_mcp(app.port(),
                 std::string(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo"}})"));
    EXPECT_EQ(answer.json()["result"],
              nlohmann::json::parse(R"({"content":[{"text":"error: The Quillory window is )"
                                    R"(closed","type":"text"}],"isError":true})"));
}

// Covers the two ways a call ends without a reply. Each must take its entry out of the pending
// calls, or the entries would pile up with every unanswered call.
TEST(Session, NoCallStaysPendingAfterATimeOutOrAClosedWindow) {
    McpOptions options;
    options.reply_wait = std::chrono::milliseconds(300);
    McpApp app(options);
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo"}})";
    // Compares with the program's own constant; the exact words are pinned by the time-out test
    // above.
    EXPECT_EQ(post_mcp(app.port(), call).json()["result"]["content"][0]["text"], std::string(no_answer_text));
    EXPECT_EQ(app.mcp().pending_calls(), 0u);

    app.platform().close_window("main");
    app.running().join();
    EXPECT_EQ(post_mcp(app.port(), call).json()["result"]["content"][0]["text"],
              std::string(window_closed_text));
    EXPECT_EQ(app.mcp().pending_calls(), 0u);
}

// Ids do not start again at 1 with a new server, so a reply meant for a call from before the stop
// cannot match a later one.
TEST(Session, CallIdsKeepCountingAcrossStopAndStart) {
    McpApp app;
    // The port is a parameter because the restarted server has a different one from the port
    // stored in McpApp.
    auto call = [&](std::uint16_t port, int id) {
        return std::async(std::launch::async, [port, id] {
            return post_mcp(port, R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                                      R"(,"method":"tools/call","params":{"name":"echo"}})");
        });
    };
    auto first = call(app.port(), 1);
    ASSERT_EQ(app.page_call(0)["id"], 1);
    EXPECT_TRUE(app.reply(1, "a").ok());
    // Finishes the first request before the stop, so no call is open while the server goes down.
    first.get();
    EXPECT_TRUE(app.running().call("mcp_stop").ok());
    auto restarted = app.running().call("mcp_start", {{"tools", test::sample_tools()}, {"port", 0}});
    ASSERT_TRUE(restarted.ok()) << restarted.error().text;
    // Port 0 lets the system choose again, so the port must be read from this second start;
    // app.port() still holds that of the first.
    auto second = call(restarted->get<std::uint16_t>(), 2);
    EXPECT_EQ(app.page_call(1)["id"], 2);
    EXPECT_TRUE(app.reply(2, "b").ok());
    second.get();
}

// These calls go to the commands directly, without HTTP, and check the errors the page would get.
TEST(Session, CommandArgumentsAreCheckedByTheRegistry) {
    McpApp app;
    // The key is spelled is_error here, which does not count as isError, so the argument is
    // reported as missing.
    EXPECT_EQ(
        app.running().call("mcp_reply", {{"id", 1}, {"text", "x"}, {"is_error", false}}).error().text,
        "invalid args `isError` for command `mcp_reply`: command mcp_reply missing required key isError");
    // 70000 is above 65535, the largest port a 16-bit number holds. Only the start of the message
    // is compared, up to where the reason for the refusal begins.
    auto big_port = app.running().call("mcp_start", {{"tools", nlohmann::json::array()}, {"port", 70000}});
    ASSERT_FALSE(big_port.ok());
    EXPECT_TRUE(big_port.error().text.starts_with("invalid args `port` for command `mcp_start`: "));
    EXPECT_EQ(app.running().call("claude_add").error().text, "This works on a Mac only");
}

} // namespace
} // namespace quillory::mcp
