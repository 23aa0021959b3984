#pragma once

#include "shell/command_registry.h"

namespace quillory::mcp {

// Adding Quillory to the Claude desktop app is done through the Mac program only.
void register_claude_add(shell::CommandRegistry& registry);

} // namespace quillory::mcp
