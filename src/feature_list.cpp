/*
 * Runs the five features' install functions in a fixed order on one app; only the clip step is
 * given options.
 */
#include "feature_list.h"

#include "clip/install.h"
#include "login/install.h"
#include "mcp/install.h"
#include "saves/install.h"
#include "tools/install.h"

namespace quillory {

void install_features(shell::App& app, clip::ClipOptions clip_options) {
    mcp::install(app);
    saves::install(app);
    clip::install(app, std::move(clip_options));
    tools::install(app);
    login::install(app);
}

} // namespace quillory
