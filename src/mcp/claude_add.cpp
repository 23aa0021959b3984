#include "mcp/claude_add.h"

namespace quillory_lib::mcp {

void register_claude_add(CommandRegistry& registry) {
    registry.set_body("claude_add",
                      [](const CommandArgs&) -> Answer { return base::Error{"This works on a Mac only"}; });
}

} // namespace quillory_lib::mcp
