#include "tools/install.h"

#include "tools/tool_do.h"
#include "tools/tools.h"

#include <chrono>
#include <thread>

namespace quillory::tools {

namespace {

// Long enough for a download to notice the request at its next poll, short enough not to hold up exit.
constexpr int exit_waits = 20;
constexpr auto exit_wait = std::chrono::milliseconds(50);

void stop_for_exit(Tools& tools) {
    tools.request_stop();
    for (int wait = 0; wait < exit_waits && tools.busy(); ++wait)
        std::this_thread::sleep_for(exit_wait);
}

} // namespace

void install(shell::App& app, ToolsOptions options) {
    auto& tools = app.manage<Tools>();
    app.registry().set_body("tool_do", [&app, options = std::move(options)](const shell::CommandArgs& args) {
        return tool_do(app, options, args.text("op"));
    });
    app.add_exit_step([&tools] { stop_for_exit(tools); });
}

} // namespace quillory::tools
