// The two MCP eras on one endpoint over real HTTP: revision 2026-07-28 served request by request with
// its _meta envelope and mirrored headers, and the MCP-Protocol-Version rule of the 2025 era.

#include "mcp_app.h"
#include "raw_http.h"

#include "base/base64.h"
#include "base/json_writer.h"
#include "config/settings.h"
#include "mcp/header_value.h"
#include "mcp/icon.h"
#include "mcp/session.h"

#include <gtest/gtest.h>

#include <future>

namespace quillory::mcp {
namespace {

using test::McpApp;
using test::post_mcp;

constexpr std::string_view envelope = R"("_meta":{"io.modelcontextprotocol/clientCapabilities":{},)"
                                      R"("io.modelcontextprotocol/clientInfo":{"name":"t","version":"1"},)"
                                      R"("io.modelcontextprotocol/protocolVersion":"2026-07-28"})";

// A 2026-07-28 request: id 1, the method, and params with the envelope plus any other members.
std::string stateless(const std::string& method, const std::string& other_params = "") {
    return R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":{)" + other_params +
           std::string(envelope) + "}}";
}

std::string headers(const std::string& method, const std::string& name = "") {
    std::string lines = "MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: " + method + "\r\n";
    if (!name.empty())
        lines += "Mcp-Name: " + name + "\r\n";
    return lines;
}

std::string error(int code, const std::string& message, const std::string& id = "1") {
    return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" + message + R"("},"id":)" + id +
           R"(,"jsonrpc":"2.0"})";
}

std::string unsupported(const std::string& version, const std::string& id = "1") {
    return R"({"error":{"code":-32022,"data":{"requested":")" + version +
           R"(","supported":["2026-07-28","2025-11-25","2025-06-18","2025-03-26","2024-11-05"]},)"
           R"("message":"Unsupported protocol version: )" +
           version + R"("},"id":)" + id + R"(,"jsonrpc":"2.0"})";
}

std::string icon_list_text() {
    return R"([{"mimeType":"image/png","sizes":["64x64"],"src":"data:image/png;base64,)" +
           base::base64_encode(icon_png()) + R"("}])";
}

struct Case {
    std::string what;
    std::string body;
    std::string extra_headers;
    std::string status_line;
    std::string answer; // empty: no body
};

void check(McpApp& app, const Case& c) {
    test::RawResponse response = post_mcp(app.port(), c.body, c.extra_headers);
    EXPECT_EQ(response.status_line, c.status_line) << c.what;
    EXPECT_EQ(response.body, c.answer) << c.what;
    if (!c.answer.empty()) {
        EXPECT_EQ(response.header("Content-Type"), "application/json") << c.what;
    }
}

TEST(StatelessSession, DiscoverAndToolListNeedNoHandshake) {
    McpApp app;
    std::string server_info = R"({"icons":)" + icon_list_text() +
                              R"(,"name":"quillory","title":"Quillory","version":"0.7.0","websiteUrl":")" +
                              std::string(config::frontend_origin) + R"("})";
    std::string discovered =
        R"({"id":1,"jsonrpc":"2.0","result":{"_meta":{"io.modelcontextprotocol/serverInfo":)" + server_info +
        R"(},"cacheScope":"public","capabilities":{"tools":{}},"instructions":")" +
        std::string(instructions) +
        R"(","resultType":"complete","supportedVersions":["2026-07-28","2025-11-25","2025-06-18",)"
        R"("2025-03-26","2024-11-05"],"ttlMs":0}})";
    check(app, {"discover", stateless("server/discover"), headers("server/discover"), "HTTP/1.1 200 OK",
                discovered});

    nlohmann::json tools = test::sample_tools();
    tools[0]["icons"] = nlohmann::json::parse(icon_list_text());
    tools[1]["icons"] = nlohmann::json::parse(icon_list_text());
    std::string listed =
        R"({"id":1,"jsonrpc":"2.0","result":{"cacheScope":"private","resultType":"complete",)"
        R"("tools":)" +
        base::write_json(tools) + R"(,"ttlMs":0}})";
    check(app, {"tools/list", stateless("tools/list", R"("cursor":"x",)"), headers("tools/list"),
                "HTTP/1.1 200 OK", listed});
    // Header names are matched ignoring case, and so are the clients' spellings.
    check(app, {"lower-case header names", stateless("tools/list"),
                "mcp-protocol-version: 2026-07-28\r\nmcp-method: tools/list\r\n", "HTTP/1.1 200 OK", listed});
}

TEST(StatelessSession, RefusalsTable) {
    McpApp app;
    const std::string bad_request = "HTTP/1.1 400 Bad Request";
    const std::string meta_without = R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":)";
    const Case cases[] = {
        {"no _meta, the header names the revision", R"({"jsonrpc":"2.0","id":1,"method":"server/discover"})",
         headers("server/discover"), bad_request, error(-32602, "Invalid params: the request has no _meta")},
        {"_meta not an object", R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":[]}})",
         headers("tools/list"), bad_request, error(-32602, "Invalid params: the request has no _meta")},
        {"no version in _meta", meta_without + R"({"io.modelcontextprotocol/clientCapabilities":{}}}})",
         headers("tools/list"), bad_request,
         error(-32602, "Invalid params: _meta has no io.modelcontextprotocol/protocolVersion")},
        {"a version that is no text",
         meta_without + R"({"io.modelcontextprotocol/protocolVersion":20260728,)"
                        R"("io.modelcontextprotocol/clientCapabilities":{}}}})",
         headers("tools/list"), bad_request,
         error(-32602, "Invalid params: _meta has no io.modelcontextprotocol/protocolVersion")},
        {"a version that is no text, under no version header",
         meta_without + R"({"io.modelcontextprotocol/protocolVersion":null,)"
                        R"("io.modelcontextprotocol/clientCapabilities":{}}}})",
         "Mcp-Method: tools/list\r\n", bad_request,
         error(-32602, "Invalid params: _meta has no io.modelcontextprotocol/protocolVersion")},
        {"no capabilities", meta_without + R"({"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
         headers("tools/list"), bad_request,
         error(-32602, "Invalid params: _meta has no io.modelcontextprotocol/clientCapabilities")},
        {"capabilities that are no object",
         meta_without + R"({"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
                        R"("io.modelcontextprotocol/clientCapabilities":true}}})",
         headers("tools/list"), bad_request,
         error(-32602, "Invalid params: _meta has no io.modelcontextprotocol/clientCapabilities")},
        {"no version header", stateless("tools/list"), "Mcp-Method: tools/list\r\n", bad_request,
         error(-32020, "Header mismatch: MCP-Protocol-Version is missing")},
        {"version header differs", stateless("tools/list"),
         "MCP-Protocol-Version: 2025-11-25\r\nMcp-Method: tools/list\r\n", bad_request,
         error(-32020, "Header mismatch: MCP-Protocol-Version names 2025-11-25, the body 2026-07-28")},
        {"no method header", stateless("tools/list"), "MCP-Protocol-Version: 2026-07-28\r\n", bad_request,
         error(-32020, "Header mismatch: Mcp-Method is missing")},
        {"method header differs", stateless("tools/list"), headers("tools/call"), bad_request,
         error(-32020, "Header mismatch: Mcp-Method names tools/call, the body tools/list")},
        {"method header in other case", stateless("tools/list"), headers("Tools/List"), bad_request,
         error(-32020, "Header mismatch: Mcp-Method names Tools/List, the body tools/list")},
        {"no name header", stateless("tools/call", R"("name":"echo",)"), headers("tools/call"), bad_request,
         error(-32020, "Header mismatch: Mcp-Name is missing")},
        {"name header differs", stateless("tools/call", R"("name":"echo",)"),
         headers("tools/call", "get_state"), bad_request,
         error(-32020, "Header mismatch: Mcp-Name names get_state, the body echo")},
        {"name header in Base64 that differs", stateless("tools/call", R"("name":"echo",)"),
         headers("tools/call", "=?base64?ZWNoTw==?="), bad_request,
         error(-32020, "Header mismatch: Mcp-Name names =?base64?ZWNoTw==?=, the body echo")},
        {"name header with broken Base64", stateless("tools/call", R"("name":"echo",)"),
         headers("tools/call", "=?base64?ZWNobw?="), bad_request,
         error(-32020, "Header mismatch: Mcp-Name is not valid Base64")},
        {"a name header for a call without a name", stateless("tools/call"),
         headers("tools/call", "=?base64?*?="), bad_request,
         error(-32020, "Header mismatch: Mcp-Name is not valid Base64")},
        {"a call without a name", stateless("tools/call"), headers("tools/call"), "HTTP/1.1 200 OK",
         error(-32602, "Unknown tool: ")},
        {"an unknown tool", stateless("tools/call", R"("name":"nope",)"), headers("tools/call", "nope"),
         "HTTP/1.1 200 OK", error(-32602, "Unknown tool: nope")},
        {"an element of the tools that is no object", stateless("tools/call", R"("name":"not an object",)"),
         headers("tools/call", "not an object"), "HTTP/1.1 200 OK",
         error(-32602, "Unknown tool: not an object")},
        {"a version not spoken",
         meta_without + R"({"io.modelcontextprotocol/protocolVersion":"v999.0.0",)"
                        R"("io.modelcontextprotocol/clientCapabilities":{}}}})",
         "MCP-Protocol-Version: v999.0.0\r\nMcp-Method: tools/list\r\n", bad_request,
         unsupported("v999.0.0")},
        {"a handshake version in _meta",
         meta_without + R"({"io.modelcontextprotocol/protocolVersion":"2025-11-25",)"
                        R"("io.modelcontextprotocol/clientCapabilities":{}}}})",
         "MCP-Protocol-Version: 2025-11-25\r\nMcp-Method: tools/list\r\n", bad_request,
         unsupported("2025-11-25")},
        {"initialize in this era", stateless("initialize"), headers("initialize"), "HTTP/1.1 404 Not Found",
         error(-32601, "Method not found: initialize")},
        {"ping in this era", stateless("ping"), headers("ping"), "HTTP/1.1 404 Not Found",
         error(-32601, "Method not found: ping")},
        {"an unknown method", stateless("resources/list"), headers("resources/list"),
         "HTTP/1.1 404 Not Found", error(-32601, "Method not found: resources/list")},
        {"a notification",
         R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{)" + std::string(envelope) + "}}",
         headers("notifications/cancelled"), "HTTP/1.1 202 Accepted", ""},
        {"a string id comes back",
         R"({"jsonrpc":"2.0","id":"q","method":"ping","params":{)" + std::string(envelope) + "}}",
         headers("ping"), "HTTP/1.1 404 Not Found", error(-32601, "Method not found: ping", R"("q")")},
    };
    for (const Case& c : cases)
        check(app, c);
    EXPECT_TRUE(app.platform().scripts("main").empty()); // no tool ran
}

TEST(StatelessSession, ToolCallGoesToThePageAsInTheHandshakeEra) {
    McpApp app;
    // The name in Base64, as a client sends one that cannot stand in a header as it is.
    auto answer = std::async(std::launch::async, [&] {
        return post_mcp(app.port(), stateless("tools/call", R"("name":"echo","arguments":{"text":"hi"},)"),
                        headers("tools/call", "=?base64?ZWNobw==?="));
    });
    nlohmann::json call = app.page_call(0);
    EXPECT_EQ(call["args"], nlohmann::json({{"text", "hi"}}));
    EXPECT_EQ(call["name"], "echo");
    EXPECT_EQ(call["t"], "call");
    ASSERT_TRUE(app.reply(call["id"].get<std::uint64_t>(), "said \"hi\"", true));
    test::RawResponse response = answer.get();
    EXPECT_EQ(response.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(response.body, R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"said \"hi\"",)"
                             R"("type":"text"}],"isError":true,"resultType":"complete"}})");
}

TEST(HandshakeEra, ProtocolVersionHeaderMustNameASpokenVersion) {
    McpApp app;
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
    const std::string batch = "[" + ping + "]";
    const Case cases[] = {
        {"no header", ping, "", "HTTP/1.1 200 OK", pong},
        {"the agreed version", ping, "MCP-Protocol-Version: 2025-06-18\r\n", "HTTP/1.1 200 OK", pong},
        {"the oldest version", ping, "MCP-Protocol-Version: 2024-11-05\r\n", "HTTP/1.1 200 OK", pong},
        {"a version not spoken", ping, "MCP-Protocol-Version: 1900-01-01\r\n", "HTTP/1.1 400 Bad Request",
         unsupported("1900-01-01")},
        {"no version at all", ping, "MCP-Protocol-Version: not-a-version\r\n", "HTTP/1.1 400 Bad Request",
         unsupported("not-a-version")},
        {"a batch under a version not spoken", batch, "MCP-Protocol-Version: 2025-11-26\r\n",
         "HTTP/1.1 400 Bad Request", unsupported("2025-11-26", "null")},
        {"a batch", batch, "MCP-Protocol-Version: 2025-11-25\r\n", "HTTP/1.1 200 OK", "[" + pong + "]"},
        {"a batch under the stateless revision", batch, "MCP-Protocol-Version: 2026-07-28\r\n",
         "HTTP/1.1 400 Bad Request", error(-32600, "Invalid request", "null")},
        {"a batch with a stateless request", "[" + ping + "," + stateless("tools/list") + "]", "",
         "HTTP/1.1 400 Bad Request", error(-32600, "Invalid request", "null")},
        {"a client's response under a version not spoken", R"({"id":7,"result":{}})",
         "MCP-Protocol-Version: 2099-01-01\r\n", "HTTP/1.1 400 Bad Request", unsupported("2099-01-01", "7")},
    };
    for (const Case& c : cases)
        check(app, c);
}

TEST(HeaderValue, PlainTextOrBase64BetweenItsMarks) {
    struct Decoded {
        std::string value;
        std::optional<std::string> text;
    };
    const Decoded cases[] = {
        {"echo", "echo"},
        {"=?base64?ZWNobw==?=", "echo"},
        {"=?base64?w6ljaG8=?=", "\xc3\xa9"
                                "cho"},
        {"=?base64?"
         "?=",
         ""}, // split so that "??=" is no trigraph
        {"=?base64?ZWNobw?=", std::nullopt},
        {"=?base64?ZWNobw==", "=?base64?ZWNobw=="},
        {"ZWNobw==?=", "ZWNobw==?="},
        {"=?base64?=", "=?base64?="}, // the marks overlap: too short to hold both
        {"", ""},
    };
    for (const Decoded& c : cases)
        EXPECT_EQ(decode_header_value(c.value), c.text) << c.value;
}

} // namespace
} // namespace quillory::mcp
