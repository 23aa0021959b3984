#pragma once

#include "saves/saves.h"
#include "shell/app.h"

namespace quillory::saves {

// Manages Saves, registers save_pick and save_write, and loads the places in the setup step.
void install(shell::App& app, SavesOptions options = {});

} // namespace quillory::saves
