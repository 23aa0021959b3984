/*
 * Registers a claude_add command body that answers every call with the same error.
 */
#include "mcp/claude_add.h"

namespace quillory::mcp {

void register_claude_add(shell::CommandRegistry& registry) {
    registry.set_body("claude_add", [](const shell::CommandArgs&) -> platform::Answer {
        return base::Error{"This works on a Mac only"};
    });
}

} // namespace quillory::mcp
