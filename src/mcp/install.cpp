/*
 * Creates the Mcp object in the app and connects the commands to it. The command bodies capture it
 * by reference, so it must outlive every call to them.
 */
#include "mcp/install.h"

#include "mcp/claude_add.h"
#include "mcp/session.h"

namespace quillory::mcp {

void install(shell::App& app, McpOptions options) {
    Mcp& mcp = app.manage<Mcp>(app.platform(), std::move(options));
    shell::CommandRegistry& registry = app.registry();
    registry.set_body("mcp_start", [&mcp](const shell::CommandArgs& args) -> platform::Answer {
        // A failed start becomes the command's error; otherwise the answer is the listener's port,
        // also when it was already running.
        return TRY(mcp.start(with_icons(args.json_array("tools")), args.unsigned16("port")));
    });
    registry.set_body("mcp_stop", [&mcp](const shell::CommandArgs&) -> platform::Answer {
        mcp.stop();
        return nullptr;
    });
    registry.set_body("mcp_reply", [&mcp](const shell::CommandArgs& args) -> platform::Answer {
        mcp.reply(args.unsigned64("id"), {args.text("text"), args.boolean("isError")});
        return nullptr;
    });
    register_claude_add(registry);
}

} // namespace quillory::mcp
