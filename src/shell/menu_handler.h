#pragma once

// The application-wide menu handler: "reload" reloads the page, every other item goes to the page.

#include "platform/platform.h"

#include <string>

namespace quillory::shell {

// Main thread.
void handle_menu_item(platform::Platform& platform, const std::string& id);

} // namespace quillory::shell
