#pragma once

// The program's application user model ID: its identifier, the same one the installer gives the
// Start-menu shortcut, so the taskbar groups the program's windows with that shortcut and its icon.

#include "base/result.h"

namespace quillory::platform::win32 {

// Main thread, once, before the first window: Windows reads the ID when a window is shown.
base::Result<void> set_app_user_model_id();

} // namespace quillory::platform::win32
