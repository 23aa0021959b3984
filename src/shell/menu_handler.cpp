#include "shell/menu_handler.h"

#include "config/window_label.h"
#include "shell/page_callback.h"

namespace quillory::shell {

void handle_menu_item(platform::Platform& platform, const std::string& id) {
    auto window = platform.find_window(config::main_window_label);
    if (!window)
        return;
    // Compared byte for byte: "Reload" is the page's own item.
    if (id == "reload")
        window->evaluate_script("location.reload()");
    else
        window->evaluate_script(callback_script(Hook::Menu, id));
}

} // namespace quillory::shell
