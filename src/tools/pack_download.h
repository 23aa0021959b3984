#pragma once

// The download thread: fetches the pack's twelve pieces with curl, checks its size and digest, unpacks
// it with tar and installs the kit. It raises progress reports while it works and exactly one end report
// through window.quilloryTool when it is done, after clearing the busy flag.

#include "lib/app.h"
#include "tools/tools_options.h"

namespace quillory_lib::tools {

// The caller has just set the busy flag. Starts an operating-system thread that is not joined; the app
// and its Tools state must outlive it, as they do in the program.
void start_download(App& app, ToolsOptions options);

} // namespace quillory_lib::tools
