/*
 * Fixes the configuration that decides what the page may call, together with the product's name,
 * version and user agent. The expected values are written out in full, so a command that is added,
 * renamed or withdrawn fails here until the list is changed on purpose.
 */
#include "config/capability.h"
#include "config/commands.h"
#include "config/product.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillory::config;

TEST(Capability, GrantsExactlyTheFifteenCommandsAndTwoWindowOperations) {
    EXPECT_EQ(commands().size(), 15u);
    auto names = allowed_names();
    // Sorted so that the order in which the names are declared does not matter.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"claude_add",
                                               "clip_pick",
                                               "clip_put",
                                               "clip_read",
                                               "clip_reveal",
                                               "clip_run",
                                               "clip_stop",
                                               "login_listen",
                                               "login_open",
                                               "mcp_reply",
                                               "mcp_start",
                                               "mcp_stop",
                                               "plugin:window|start_dragging",
                                               "plugin:window|toggle_maximize",
                                               "save_pick",
                                               "save_write",
                                               "tool_do"};
    // The list has 17 names: the 15 commands and the two window operations, whose "plugin:" prefix
    // sorts them between mcp_stop and save_pick.
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(denied_names().empty());

    const auto& capability = remote_capability();
    EXPECT_EQ(capability.identifier, "quillory-remote");
    EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
    ASSERT_EQ(capability.remote_urls.size(), 2u);
    EXPECT_TRUE(capability.remote_urls[0].ends_with("/*"));
}

TEST(Capability, HasAnAllowAndADenyPermissionPerCommand) {
    auto all = permissions();
    // Fifteen commands with two permissions each. They come in pairs, allow before deny, and the
    // underscore of a command becomes a hyphen, so claude_add gives allow-claude-add.
    ASSERT_EQ(all.size(), 30u);
    EXPECT_EQ(all.front(), "allow-claude-add");
    EXPECT_EQ(all[1], "deny-claude-add");
    EXPECT_EQ(all.back(), "deny-tool-do");
    EXPECT_NE(std::find(all.begin(), all.end(), "allow-clip-reveal"), all.end());
    // The deny permissions exist, but the capability for the page must not list one.
    for (const auto& permission : remote_capability().permissions)
        EXPECT_FALSE(permission.starts_with("deny-")) << permission;
}

TEST(Product, Facts) {
    EXPECT_EQ(product_name, "Quillory");
    EXPECT_EQ(version, "0.7.0");
    EXPECT_EQ(identifier, "dev.quillory.desktop");
}

TEST(Product, UserAgentNamesTheMajorAndMinorVersion) {
    // Version 0.7.0 appears as 0.7. A new patch number leaves this text alone, while a new minor
    // version changes it.
    EXPECT_EQ(user_agent, "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 QuilloryWin/0.7");
}
