#pragma once

#include "clip/clip.h"
#include "shell/app.h"

namespace quillory {

// Installs every feature's state, commands and steps. The order is the exit handler's too: Clipping
// stops its engines before the tool kit is asked to stop.
void install_features(shell::App& app, clip::ClipOptions clip_options = {});

} // namespace quillory
