/*
 * Runs the App from first state to exit code on the headless platform. Tests install their states,
 * command bodies and steps through app() before start(), which runs the loop on a second thread;
 * stop() closes the main window and joins that thread. The failed setup needs no window closed, so
 * there the test calls run() on its own thread.
 */
#include "config/settings.h"
#include "shell/main_window.h"
#include "support/running_app.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::shell;

namespace {

struct Probe {
    std::vector<std::string> events;
};

} // namespace

TEST(App, StatesAreFoundByTypeFromTheFirstCall) {
    test_support::RunningApp running;
    // manage() hands back the stored Probe, so this push is what state<Probe>() finds later;
    // without it front() would read an empty vector.
    running.app().manage<Probe>().events.push_back("made");
    running.app().registry().set_body(
        "tool_do", [&](const CommandArgs&) -> Answer { return running.app().state<Probe>().events.front(); });
    running.start();
    EXPECT_EQ(*running.call("tool_do", {{"op", "state"}}), "made");
}

TEST(App, SetupRunsFeatureStepsThenOpensTheFrontEnd) {
    test_support::RunningApp running;
    std::vector<std::string> order;
    running.app().add_setup_step([&] { order.push_back("load places"); });
    running.start();
    auto options = running.platform().main_window_options();
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->url, std::string(config::frontend_origin) + "/");
    EXPECT_EQ(options->user_agent, user_agent);
    EXPECT_EQ(order, std::vector<std::string>{"load places"});
}

TEST(App, ExitStepsRunOnceInOrderWhenTheLastWindowCloses) {
    test_support::RunningApp running;
    std::vector<std::string> order;
    running.app().add_exit_step([&] { order.push_back("stop clipping"); });
    running.app().add_exit_step([&] { order.push_back("stop tool kit"); });
    running.start();
    // Opening the window has run no exit step.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(running.stop(), 0);
    // stop() has joined the loop's thread, so its pushes are complete before this read.
    EXPECT_EQ(order, (std::vector<std::string>{"stop clipping", "stop tool kit"}));
}

TEST(App, AFailedSetupEndsWithCode101AndItsText) {
    struct FailingPlatform final : platform::headless::HeadlessPlatform {
        // Failing here makes setup fail after the App itself was built.
        base::Result<void> create_main_window(platform::MainWindowOptions) override {
            return base::Error{"no display"};
        }
    } failing;
    App app(failing);
    bool exited = false;
    app.add_exit_step([&] { exited = true; });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.run(), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: no display\n");
    // Exit steps belong to a finished setup; a failed one skips them.
    EXPECT_FALSE(exited);
}
