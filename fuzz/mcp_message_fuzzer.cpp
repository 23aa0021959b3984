// Feeds JSON texts to the MCP session's message handler as single messages. Tool calls find no window
// and answer at once. Every answer must be written and read back unchanged.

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
    static auto* platform = new platform::HeadlessPlatform();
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
    if (mcp::json_nesting_depth(text) > mcp::max_json_depth)
        return 0;
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded())
        return 0;
    std::optional<nlohmann::json> answer = mcp::handle_message(session(), message);
    if (answer) {
        std::string written = base::write_json(*answer);
        nlohmann::json reread = nlohmann::json::parse(written, nullptr, false);
        if (reread.is_discarded() || base::write_json(reread) != written)
            __builtin_trap();
    }
    return 0;
}
