/*
 * Calls a function of the page by building a script and running it in the main window. The prefix
 * tests that the function exists before calling it, so a page that has not defined it ignores the
 * call.
 */
#include "lib/page_callback.h"

#include "base/json_writer.h"

namespace quillory_lib {

std::string_view hook_prefix(Hook hook) {
    switch (hook) {
    case Hook::Toast:
        return "window.quilloryToast&&window.quilloryToast(";
    case Hook::Menu:
        return "window.quilloryMenu&&window.quilloryMenu(";
    case Hook::Clip:
        return "window.quilloryClip&&window.quilloryClip(";
    case Hook::Mcp:
        return "window.quilloryMcp&&window.quilloryMcp(";
    case Hook::Login:
        return "window.quilloryLogin&&window.quilloryLogin(";
    case Hook::Tool:
        return "window.quilloryTool&&window.quilloryTool(";
    }
    return {};
}

// The prefix ends in an open parenthesis, closed here: Hook::Toast with 5 gives
// "window.quilloryToast&&window.quilloryToast(5)".
std::string callback_script(Hook hook, const nlohmann::json& argument) {
    std::string script(hook_prefix(hook));
    script += base::write_json(argument);
    script += ')';
    return script;
}

// HandedOver means only that the window accepted the script, not that the page's function ran.
Delivery raise_page_callback(platform::Platform& platform, Hook hook, const nlohmann::json& argument) {
    auto window = platform.find_window("main");
    if (!window)
        return Delivery::NoWindow;
    return window->evaluate_script(callback_script(hook, argument)) ? Delivery::HandedOver
                                                                    : Delivery::Refused;
}

} // namespace quillory_lib
