/*
 * Answers the page's operations on the tool kit. tool_do picks a handler by name, and the handlers
 * deal with a running download through the flags in Tools. A successful answer is the status at
 * that moment, so after a get the page learns of the download's end from the reports and not from
 * here.
 */
#include "tools/tool_do.h"

#include "base/os_error.h"
#include "tools/kit_check.h"
#include "tools/macos_version.h"
#include "tools/pack_download.h"
#include "tools/reports.h"
#include "tools/tools.h"

#include <system_error>

namespace quillory::tools {

namespace {

platform::Answer status(Tools& tools, const ToolsOptions& options) {
    return status_object(tools.busy(), kit_installed(options), options.pack_size);
}

platform::Answer get(shell::App& app, Tools& tools, const ToolsOptions& options) {
    // Checked before the claim, so a refusal leaves the busy flag untouched.
    if (macos_too_old(read_product_version(options.sw_vers)))
        return base::Error{"Clipping needs macOS 15 or newer"};
    if (!tools.claim_download()) {
        // Only the claimant clears the flag, since a second get must not erase a stop meant for
        // the running download. It happens before the start so that the new thread sees no old
        // stop.
        tools.clear_stop();
        start_download(app, options);
    }
    return status(tools, options);
}

platform::Answer remove(Tools& tools, const ToolsOptions& options) {
    if (tools.busy())
        return base::Error{"Clipping is still downloading"};
    const std::filesystem::path folder = TRY(find_tools_folder(options));
    std::error_code error;
    // A missing folder is no error to remove_all, so removing an absent kit succeeds.
    std::filesystem::remove_all(folder / tool_kit_name, error);
    if (error)
        return base::os_error(error);
    return status(tools, options);
}

} // namespace

platform::Answer tool_do(shell::App& app, const ToolsOptions& options, const std::string& op) {
    auto& tools = app.state<Tools>();
    if (op == "get")
        return get(app, tools, options);
    if (op == "state")
        return status(tools, options);
    if (op == "stop") {
        // Sets the flag without waiting, so the status may still say busy.
        tools.request_stop();
        return status(tools, options);
    }
    if (op == "remove")
        return remove(tools, options);
    return base::Error{"unknown"};
}

} // namespace quillory::tools
