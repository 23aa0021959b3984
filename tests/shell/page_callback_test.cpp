/*
 * Checks the script text built for each hook, then its delivery to the main window. Callbacks
 * raised on another thread are run by the loop's thread, so the test waits for the recorded
 * scripts before reading them.
 */
#include "shell/page_callback.h"

#include "support/running_app.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::shell;

TEST(PageCallback, ScriptIsPrefixJsonAndParenthesisOnOneLine) {
    // The part before && makes the script do nothing while the page has not defined that function.
    const std::pair<Hook, std::string> prefixes[] = {
        {Hook::Toast, "window.quilloryToast&&window.quilloryToast("},
        {Hook::Menu, "window.quilloryMenu&&window.quilloryMenu("},
        {Hook::Clip, "window.quilloryClip&&window.quilloryClip("},
        {Hook::Mcp, "window.quilloryMcp&&window.quilloryMcp("},
        {Hook::Login, "window.quilloryLogin&&window.quilloryLogin("},
        {Hook::Tool, "window.quilloryTool&&window.quilloryTool("},
    };
    // The keys go in as run, done and come out as done, run, because nlohmann::json sorts object
    // keys.
    for (const auto& [hook, prefix] : prefixes)
        EXPECT_EQ(callback_script(hook, {{"run", "a"}, {"done", true}}),
                  prefix + R"({"done":true,"run":"a"}))");

    // Quotes, the backslash, newline and tab become two-character escapes, which keeps the script
    // on one line; the two bytes of é pass unchanged.
    EXPECT_EQ(callback_script(Hook::Toast, "Saved to Downloads: my \"clip\"\\\xc3\xa9.mp4\n\t"),
              "window.quilloryToast&&window.quilloryToast(\"Saved to Downloads: my "
              "\\\"clip\\\"\\\\\xc3\xa9.mp4\\n\\t\")");
}

TEST(PageCallback, ReachesTheMainWindowInTheOrderRaised) {
    test_support::RunningApp running;
    running.start();
    std::thread raiser([&] {
        for (int i = 0; i < 200; ++i)
            running.app().raise(Hook::Clip, {{"line", std::to_string(i)}, {"run", "r"}});
    });
    raiser.join();
    // ASSERT, since the loop below indexes 200 scripts.
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 200));
    auto scripts = running.platform().scripts("main");
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(scripts[i], callback_script(Hook::Clip, {{"line", std::to_string(i)}, {"run", "r"}}));
}

TEST(PageCallback, IsDroppedWithoutAMainWindow) {
    platform::headless::HeadlessPlatform platform;
    // This platform has never opened a window.
    EXPECT_EQ(raise_page_callback(platform, Hook::Tool, 1), Delivery::NoWindow);

    test_support::RunningApp running;
    running.start();
    EXPECT_EQ(running.stop(), 0);
    // Here the window existed and was closed, with the loop already ended.
    EXPECT_EQ(raise_page_callback(running.platform(), Hook::Toast, "late"), Delivery::NoWindow);
    EXPECT_TRUE(running.platform().scripts("main").empty());
}
