#pragma once

// The download thread: fetches the pack's twelve pieces with curl, checks its size and digest, unpacks
// it with tar and installs the kit. It raises progress reports while it works and exactly one end report
// through window.quilloryTool when it is done, after clearing the busy flag.

#include "shell/app.h"
#include "tools/tools_options.h"

namespace quillory::tools {

// The caller has just set the busy flag. Starts the download on the Tools state's thread; the platform
// must outlive the state, as it does in the program. When no thread can be made, the busy flag is
// cleared again and the page gets the end report with the system's text.
void start_download(shell::App& app, ToolsOptions options);

} // namespace quillory::tools
