/*
 * Calls the login_open command of a running app and reads back from the test platform which URLs
 * reached the browser. The fixture installs the login module before it starts the app, and gtest
 * builds a new fixture for each test, so neither test sees what the other opened. One test feeds
 * addresses that must open and compares them in normalized form; the other feeds addresses that
 * must be refused and then checks that nothing was recorded.
 */
#include "config/settings.h"
#include "login/install.h"
#include "support/running_app.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

const std::string apple = std::string(config::apple_signin_host);
const std::string google = std::string(config::google_signin_host);

class LoginOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        login::install(running.app());
        running.start();
    }

    test_support::RunningApp running;
};

} // namespace

TEST_F(LoginOpen, OpensTheTwoSignInPagesInTheirNormalForm) {
    // The second value is what the browser must get after the URL is parsed and written out again.
    // In the third pair the leading space goes, the scheme becomes lower case, the default port
    // 443 is dropped and /./ folds away; in the fourth, backslashes count as slashes. Port 8443 is
    // not the https default, so it stays.
    const std::pair<std::string, std::string> cases[] = {
        {"https://" + apple + "/auth/authorize?client_id=q&redirect_uri=http://127.0.0.1:4321/login#x",
         "https://" + apple + "/auth/authorize?client_id=q&redirect_uri=http://127.0.0.1:4321/login#x"},
        {"https://" + google + "/o/oauth2/v2/auth?scope=openid email&state=a'b",
         "https://" + google + "/o/oauth2/v2/auth?scope=openid%20email&state=a%27b"},
        {" HTTPS://" + apple + ":443/auth/./authorize", "https://" + apple + "/auth/authorize"},
        {"https:\\\\" + google + "\\o\\oauth2\\v2\\auth#", "https://" + google + "/o/oauth2/v2/auth#"},
        // Only scheme, host and path decide.
        {"https://" + apple + ":8443/auth/authorize", "https://" + apple + ":8443/auth/authorize"},
    };
    for (const auto& [input, opened] : cases) {
        auto answer = running.call("login_open", {{"url", input}});
        ASSERT_TRUE(answer) << input << ": " << answer.error().text;
        EXPECT_TRUE(answer->is_null());
        // Calling back() on an empty container is undefined, so the test has to stop here first.
        ASSERT_FALSE(running.platform().browser_urls().empty());
        EXPECT_EQ(running.platform().browser_urls().back(), opened) << input;
    }
    EXPECT_EQ(running.platform().browser_urls().size(), std::size(cases));
    // Each opening keeps the user's click for when the ticket arrives.
    EXPECT_EQ(running.platform().operations("main").user_actions, static_cast<int>(std::size(cases)));
}

TEST_F(LoginOpen, RefusesEverythingElseAndOpensNothing) {
    // The first ten fail the comparison with the two pages, which ties each host to its own path:
    // the apple host with the google path is refused. The last five fail while the URL is parsed
    // and carry the parser's message; 99999, for one, is above the highest port, 65535.
    const std::pair<std::string, std::string> cases[] = {
        {"http://" + apple + "/auth/authorize", "That is not a login page"},
        {"wss://" + apple + "/auth/authorize", "That is not a login page"},
        {"https://evil.example/auth/authorize", "That is not a login page"},
        {"https://" + apple + ".evil.example/auth/authorize", "That is not a login page"},
        {"https://" + apple + "/o/oauth2/v2/auth", "That is not a login page"},
        {"https://" + apple + "/auth/authorize/", "That is not a login page"},
        {"https://" + apple + "/auth/authorize/x", "That is not a login page"},
        {"https://" + apple + "/AUTH/authorize", "That is not a login page"},
        {"https://" + google + "/o/oauth2/v2/auth%2F", "That is not a login page"},
        {"javascript:alert(1)//" + apple + "/auth/authorize", "That is not a login page"},
        {"/auth/authorize", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"https://", "empty host"},
        {"https://" + apple + ":99999/auth/authorize", "invalid port number"},
        {"https://[" + apple + "]/auth/authorize", "invalid IPv6 address"},
    };
    for (const auto& [input, error] : cases) {
        auto answer = running.call("login_open", {{"url", input}});
        ASSERT_FALSE(answer) << input;
        EXPECT_EQ(answer.error().text, error) << input;
    }
    EXPECT_TRUE(running.platform().browser_urls().empty());
    EXPECT_EQ(running.platform().operations("main").user_actions, 0);
}
