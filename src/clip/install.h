#pragma once

#include "clip/clip.h"
#include "shell/app.h"

namespace quillory::clip {

// Manages Clip, registers the six clip commands and the exit step that stops every engine.
void install(shell::App& app, ClipOptions options = {});

} // namespace quillory::clip
