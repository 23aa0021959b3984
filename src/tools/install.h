#pragma once

#include "shell/app.h"
#include "tools/tools_options.h"

namespace quillory::tools {

// Before the app runs: manages Tools, registers tool_do and adds the exit step that asks a running
// download to stop and waits about a second for it.
void install(shell::App& app, ToolsOptions options = {});

} // namespace quillory::tools
