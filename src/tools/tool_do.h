#pragma once

// The tool_do command: the page's one way to check, fetch, stop and remove the tool kit. Runs on a
// command task; it never waits for a download.

#include "shell/app.h"
#include "tools/tools_options.h"

#include <string>

namespace quillory::tools {

// "get", "state", "stop" or "remove"; the status object, or the text for the user.
platform::Answer tool_do(shell::App& app, const ToolsOptions& options, const std::string& op);

} // namespace quillory::tools
