#pragma once

#include "shell/command_registry.h"

namespace quillory_lib::mcp {

// Adding Quillory to the Claude desktop app is done through the Mac program only.
void register_claude_add(CommandRegistry& registry);

} // namespace quillory_lib::mcp
