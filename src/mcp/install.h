#pragma once

#include "mcp/mcp.h"
#include "shell/app.h"

namespace quillory::mcp {

// Creates the Mcp state and registers mcp_start, mcp_stop, mcp_reply and claude_add.
void install(shell::App& app, McpOptions options = {});

} // namespace quillory::mcp
