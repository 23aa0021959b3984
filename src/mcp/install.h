#pragma once

#include "mcp/mcp.h"
#include "shell/app.h"

namespace quillory_lib::mcp {

// Creates the Mcp state and registers mcp_start, mcp_stop, mcp_reply and claude_add.
void install(App& app, McpOptions options = {});

} // namespace quillory_lib::mcp
