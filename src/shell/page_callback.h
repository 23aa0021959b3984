#pragma once

// Page callbacks: the one way native code pushes something to the page. A callback is a one-line
// script that calls a hook function on the page's window, if the page defined it, with one JSON value.
// Raising one never blocks and never fails; with no main window the value is dropped.

#include "config/hooks.h"
#include "platform/platform.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quillory::shell {

using config::Hook;

// "window.quilloryX&&window.quilloryX(" for the hook.
std::string_view hook_prefix(Hook hook);

// The prefix, the argument's JSON text, ")".
std::string callback_script(Hook hook, const nlohmann::json& argument);

enum class Delivery { HandedOver, NoWindow, Refused };

// Any thread. Hands the script to the window labelled "main"; callbacks raised by one thread reach the
// page in the order raised. Most callers ignore the answer; the MCP session reports it to its client.
Delivery raise_page_callback(platform::Platform& platform, Hook hook, const nlohmann::json& argument);

} // namespace quillory::shell
