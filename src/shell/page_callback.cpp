/*
 * Turns a hook and a JSON value into script text and passes it to the main window, reporting
 * whether the window was there and took it.
 */
#include "shell/page_callback.h"

#include "base/json_writer.h"
#include "config/window_label.h"

#include <array>

namespace quillory::shell {

std::string_view hook_prefix(Hook hook) {
    // Built once, on first use, even if several threads arrive together; being static, it keeps
    // the returned views valid.
    static const auto prefixes = [] {
        std::array<std::string, config::all_hooks.size()> all;
        for (Hook each : config::all_hooks) {
            std::string name(config::hook_name(each));
            // The hook's numeric value is the index, so the values must stay below the size of
            // all_hooks.
            all[static_cast<std::size_t>(each)] = "window." + name + "&&window." + name + "(";
        }
        return all;
    }();
    return prefixes[static_cast<std::size_t>(hook)];
}

std::string callback_script(Hook hook, const nlohmann::json& argument) {
    std::string script(hook_prefix(hook));
    script += base::write_json(argument);
    script += ')';
    return script;
}

Delivery raise_page_callback(platform::Platform& platform, Hook hook, const nlohmann::json& argument) {
    auto window = platform.find_window(config::main_window_label);
    if (!window)
        return Delivery::NoWindow;
    return window->evaluate_script(callback_script(hook, argument)) ? Delivery::HandedOver
                                                                    : Delivery::Refused;
}

} // namespace quillory::shell
