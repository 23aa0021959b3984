// Feeds POST bodies to the MCP session with the values of its three headers: the input's first three
// lines are MCP-Protocol-Version, Mcp-Method and Mcp-Name, the rest is the JSON body. Tool calls find
// no window and answer at once. Every answer must be written and read back unchanged, and a 2026-07-28
// answer other than success must say why with its status.

#include "base/json_writer.h"
#include "mcp/json_depth.h"
#include "mcp/mcp.h"
#include "mcp/session.h"
#include "platform/headless/headless_platform.h"

#include <cstdint>
#include <string>

namespace {

using namespace quillory;

mcp::Mcp& session() {
    // Lives to the end of the process; the headless platform never runs, so there is no window.
    static auto* platform = new platform::headless::HeadlessPlatform();
    static auto* state = [] {
        auto* created = new mcp::Mcp(*platform);
        auto tools =
            nlohmann::json::parse(R"([{"name":"echo","inputSchema":{"type":"object"}},"loose",{"name":5}])");
        (void)created->start(mcp::with_icons(tools), 0);
        created->stop();
        return created;
    }();
    return *state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mcp::McpHeaders headers;
    std::string* values[] = {&headers.protocol_version, &headers.method, &headers.name};
    for (std::string* value : values) {
        std::size_t feed = text.find('\n');
        if (feed == std::string_view::npos)
            return 0;
        *value = text.substr(0, feed);
        text.remove_prefix(feed + 1);
    }
    if (mcp::json_nesting_depth(text) > mcp::max_json_depth)
        return 0;
    nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded())
        return 0;
    mcp::McpAnswer answer = mcp::handle_request(session(), body, headers);
    if (answer.body.has_value() == (answer.status == "202 Accepted"))
        __builtin_trap();
    if (answer.body) {
        if (answer.status != "200 OK" && !answer.body->contains("error"))
            __builtin_trap();
        std::string written = base::write_json(*answer.body);
        nlohmann::json reread = nlohmann::json::parse(written, nullptr, false);
        if (reread.is_discarded() || base::write_json(reread) != written)
            __builtin_trap();
    }
    return 0;
}
