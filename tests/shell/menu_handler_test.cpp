/*
 * Picks menu items on the headless platform and reads back the scripts the main window was told to
 * run: a reload for one id, a page callback with the id as a JSON string for the others.
 */
#include "support/running_app.h"

#include <gtest/gtest.h>

using namespace quillory;

TEST(MenuHandler, ReloadsOnlyForTheExactIdAndHandsEverythingElseToThePage) {
    test_support::RunningApp running;
    running.start();
    auto& platform = running.platform();
    platform.activate_menu_item("reload");
    // Differs only in case, so it must go to the page.
    platform.activate_menu_item("Reload");
    platform.activate_menu_item("say \"hi\" \\ now");
    ASSERT_TRUE(platform.wait_for_scripts("main", 3));
    EXPECT_EQ(
        platform.scripts("main"),
        (std::vector<std::string>{"location.reload()", "window.quilloryMenu&&window.quilloryMenu(\"Reload\")",
                                  "window.quilloryMenu&&window.quilloryMenu(\"say \\\"hi\\\" \\\\ now\")"}));
}

TEST(MenuHandler, DoesNothingOnceTheMainWindowIsClosed) {
    test_support::RunningApp running;
    running.start();
    running.platform().close_window("main");
    running.platform().activate_menu_item("reload");
    // join, not stop: the window is already closed and the loop ends by itself.
    EXPECT_EQ(running.join(), 0);
    EXPECT_TRUE(running.platform().scripts("main").empty());
}
