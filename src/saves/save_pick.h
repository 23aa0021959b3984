#pragma once

#include "saves/saves.h"

#include "platform/platform.h"

#include <string_view>

namespace quillory::saves {

// Worker threads only: waits for the user in the native save dialog. Answers {"id", "name"} for the
// chosen file, remembered under a new save id, or null when the dialog was cancelled.
platform::Answer save_pick(Saves& saves, platform::Platform& platform, std::string_view suggested_name);

} // namespace quillory::saves
