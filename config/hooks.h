#pragma once

// The hook functions native code calls on the page's window, each with one JSON value. Like the
// command table, this is the contract with the hosted page.

#include <array>
#include <string_view>

namespace quillory::config {

enum class Hook { Toast, Menu, Clip, Mcp, Login, Tool };

inline constexpr std::array all_hooks = {Hook::Toast, Hook::Menu,  Hook::Clip,
                                         Hook::Mcp,   Hook::Login, Hook::Tool};

// "quillory" and the feature, the name of the function on the page's window.
constexpr std::string_view hook_name(Hook hook) {
    switch (hook) {
    case Hook::Toast:
        return "quilloryToast";
    case Hook::Menu:
        return "quilloryMenu";
    case Hook::Clip:
        return "quilloryClip";
    case Hook::Mcp:
        return "quilloryMcp";
    case Hook::Login:
        return "quilloryLogin";
    case Hook::Tool:
        return "quilloryTool";
    }
    return {};
}

} // namespace quillory::config
