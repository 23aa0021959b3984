/*
 * Calls commands the way a page does, through the headless platform, and checks each stage a call
 * passes: whether window, address and command name are allowed, whether the arguments decode, then
 * where the body runs and what it answers. The Registry fixture replaces each configured command's
 * body with one that counts its runs and echoes its text arguments, so a test can tell a refusal
 * from a body that ran. The RegistryBodies tests go without the fixture and install the bodies
 * they need. In both groups bodies are set before the loop starts.
 */
#include "config/commands.h"
#include "config/settings.h"
#include "mcp/claude_add.h"
#include "support/running_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace quillory;
using namespace quillory::shell;
using nlohmann::json;

namespace {

// Kept as a std::string so that the tests can append to it and cut it apart to build near misses
// of the origin.
const std::string front_end = std::string(config::frontend_origin);

// A running app whose every command body records that it ran and answers its decoded arguments.
class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& command : config::commands()) {
            // The command is captured by copy, since the body runs long after this loop variable
            // is gone.
            running.app().registry().set_body(
                command.name, [this, command](const CommandArgs& args) -> Answer {
                    ++body_runs;
                    json seen = json::object();
                    for (const auto& arg : command.args) {
                        // Only text arguments are echoed. Numbers, booleans and lists are decoded
                        // before the body runs but leave no trace in the answer.
                        if (arg.type == config::ArgType::OptionalText) {
                            auto text = args.optional_text(arg.key);
                            // An optional argument without a value is echoed as the text "absent",
                            // so a test can tell it from an empty string.
                            seen[std::string(arg.key)] = text ? json(*text) : json("absent");
                        } else if (arg.type == config::ArgType::Text) {
                            seen[std::string(arg.key)] = args.text(arg.key);
                        }
                    }
                    return seen;
                });
        }
        running.start();
    }

    // Unlike RunningApp::call, this lets a test choose the window label and the page address. It
    // blocks until the answer is there.
    Answer call_from(const std::string& label, const std::string& url, const std::string& name,
                     json args = json::object()) {
        return running.platform().call(label, url, name, std::move(args)).get();
    }

    // Atomic because bodies may run on the loop's thread or on task threads while the test thread
    // reads the count. Declared before the app, so it is destroyed after it: the app's destructor
    // still joins the loop while the counter exists.
    std::atomic<int> body_runs{0};
    test_support::RunningApp running;
};

// A call that succeeded gives a text no expected error equals, with the answer in it, so a failed
// comparison shows what came back.
std::string error_of(const Answer& answer) {
    return answer.ok() ? "(answered " + answer->dump() + ")" : answer.error().text;
}

} // namespace

TEST_F(Registry, RefusesOtherWindowsPagesAndNamesBeforeDecodingAnything) {
    struct Case {
        std::string label, url, name;
    };
    // Each row departs from an allowed call in one respect: the window, the address or the
    // command. Two addresses merely begin with the origin, which a prefix comparison would let
    // through; others change the scheme, add a user name or lack the slash after the origin.
    const Case refused[] = {
        {"other", front_end + "/", "clip_stop"},
        {"main", "https://example.com/", "clip_stop"},
        {"main", front_end + ".evil.example/", "clip_stop"},
        {"main", front_end + ":8443/", "clip_stop"},
        {"main", front_end, "clip_stop"},
        {"main", "http" + front_end.substr(front_end.find(':')) + "/", "clip_stop"},
        {"main", "https://user@" + front_end.substr(front_end.find("://") + 3) + "/", "clip_stop"},
        {"main", "about:blank", "clip_stop"},
        {"main", front_end + "/", "plugin:window|close"},
        {"main", front_end + "/", "plugin:event|listen"},
        {"main", front_end + "/", "clip_unknown"},
    };
    for (const auto& c : refused) {
        // The arguments are wrong as well: an ACL refusal must come before any decoding.
        auto answer = call_from(c.label, c.url, c.name, {{"run", 5}});
        EXPECT_EQ(error_of(answer), "Command " + c.name + " not allowed by ACL") << c.label << " " << c.url;
    }
    // Refused calls must never reach a body, whatever they answered.
    EXPECT_EQ(body_runs, 0);
}

TEST_F(Registry, AllowsAnyPathOfTheTwoOrigins) {
    for (const auto& url : {front_end + "/", front_end + "/editor/board?x=1#top",
                            std::string(config::site_origin) + "/pricing"}) {
        // An empty string is a valid text argument; only a missing key or a wrong type is an
        // error.
        auto answer = call_from("main", url, "clip_stop", {{"run", ""}});
        EXPECT_TRUE(answer.ok()) << url << ": " << error_of(answer);
    }
    // One run for each of the three addresses, so the answers came from the bodies.
    EXPECT_EQ(body_runs, 3);
}

TEST_F(Registry, DecodingErrorsNameTheKeyAndTheMismatch) {
    struct Case {
        std::string name;
        json args;
        std::string error;
    };
    // Where a row has two wrong arguments, the error names the one the command declares first:
    // with job null and file 1 it is job, although file sorts first in the JSON object. A number
    // of the right kind but out of range is an "invalid value" (-1 for u64, 70000 for u16, which
    // ends at 65535), while 1.5 or "0" is an "invalid type". In a list, the error describes the
    // wrong element but names the whole argument. Arguments that are an array instead of an object
    // count as having no keys.
    const Case cases[] = {
        {"clip_read",
         {{"job", "abcd"}, {"file", "a.mp4"}},
         "invalid args `offset` for command `clip_read`: command clip_read missing required key offset"},
        {"clip_read",
         {{"job", nullptr}, {"file", 1}, {"offset", 0}},
         "invalid args `job` for command `clip_read`: invalid type: null, expected a string"},
        {"clip_read",
         {{"job", "abcd"}, {"file", 7}, {"offset", -1}},
         "invalid args `file` for command `clip_read`: invalid type: integer `7`, expected a string"},
        {"clip_read",
         {{"job", "abcd"}, {"file", "a"}, {"offset", 1.5}},
         "invalid args `offset` for command `clip_read`: invalid type: floating point `1.5`, expected u64"},
        {"clip_read",
         {{"job", "abcd"}, {"file", "a"}, {"offset", -1}},
         "invalid args `offset` for command `clip_read`: invalid value: integer `-1`, expected u64"},
        {"clip_read",
         {{"job", "abcd"}, {"file", "a"}, {"offset", "0"}},
         "invalid args `offset` for command `clip_read`: invalid type: string \"0\", expected u64"},
        {"mcp_start",
         {{"tools", json::array()}, {"port", 70000}},
         "invalid args `port` for command `mcp_start`: invalid value: integer `70000`, expected u16"},
        {"mcp_start",
         {{"tools", json::object()}, {"port", 1}},
         "invalid args `tools` for command `mcp_start`: invalid type: map, expected a sequence"},
        {"mcp_reply",
         {{"id", 1}, {"text", "ok"}, {"is_error", false}},
         "invalid args `isError` for command `mcp_reply`: command mcp_reply missing required key isError"},
        {"mcp_reply",
         {{"id", 1}, {"text", "ok"}, {"isError", "false"}},
         "invalid args `isError` for command `mcp_reply`: invalid type: string \"false\", expected a "
         "boolean"},
        {"clip_run",
         {{"run", "r"}, {"args", "check"}},
         "invalid args `args` for command `clip_run`: invalid type: string \"check\", expected a sequence"},
        {"clip_run",
         {{"run", "r"}, {"args", {"check", 1}}},
         "invalid args `args` for command `clip_run`: invalid type: integer `1`, expected a string"},
        {"clip_run",
         {{"run", "r"}, {"args", {"check"}}, {"input", 3}},
         "invalid args `input` for command `clip_run`: invalid type: integer `3`, expected a string"},
        {"save_write",
         {{"id", "x"}, {"data", ""}, {"first", true}, {"last", 1}},
         "invalid args `last` for command `save_write`: invalid type: integer `1`, expected a boolean"},
        {"tool_do", json::array({"get"}),
         "invalid args `op` for command `tool_do`: command tool_do missing required key op"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(call_from("main", front_end + "/", c.name, c.args)), c.error);
    // One bad argument is enough to keep the body from running, even when the others decoded.
    EXPECT_EQ(body_runs, 0);
}

TEST_F(Registry, InputIsOptionalAndUnknownKeysAreIgnored) {
    auto absent = running.call("clip_run", {{"run", "r"}, {"args", {"check"}}, {"extra", {1, 2}}});
    // Must hold before the answer is dereferenced below.
    ASSERT_TRUE(absent.ok());
    EXPECT_EQ((*absent)["input"], "absent");
    // An explicit null counts as absent for an optional argument, though it is an error for a
    // required text. The empty list is a valid value for args.
    auto null_input = running.call("clip_run", {{"run", "r"}, {"args", json::array()}, {"input", nullptr}});
    EXPECT_EQ((*null_input)["input"], "absent");
    auto given = running.call("clip_run", {{"run", "r"}, {"args", {"finish"}}, {"input", "[1]"}});
    EXPECT_EQ((*given)["input"], "[1]");
    // 65535 is the largest u16 and must pass; the decoding test above covers the refusal of 70000.
    auto max_port = running.call("mcp_start", {{"tools", json::array()}, {"port", 65535}});
    EXPECT_TRUE(max_port.ok());
}

// The calls name no window in their arguments: the one acted on follows from the caller, here
// "main".
TEST_F(Registry, WindowOperationsActOnTheCallingWindow) {
    EXPECT_TRUE(running.call("plugin:window|start_dragging").ok());
    EXPECT_TRUE(running.call("plugin:window|toggle_maximize").ok());
    EXPECT_TRUE(running.call("plugin:window|toggle_maximize").ok());
    // Each call above has waited for its answer, so the counts are final here. Two toggles count
    // as two, although the second undoes the first.
    auto operations = running.platform().operations("main");
    EXPECT_EQ(operations.drags, 1);
    EXPECT_EQ(operations.maximize_toggles, 2);
}

TEST(RegistryBodies, CommandsWithoutAFeatureAnswerPlainly) {
    test_support::RunningApp running;
    running.start();
    // The argument is valid, so the text comes from the lack of a body and not from decoding.
    EXPECT_EQ(error_of(running.call("tool_do", {{"op", "state"}})),
              "The tool_do command is not available in this version of Quillory");
}

TEST(RegistryBodies, ClaudeAddAlwaysSaysMacOnly) {
    test_support::RunningApp running;
    // Has to come before start, like every change to the registry in these tests.
    mcp::register_claude_add(running.app().registry());
    running.start();
    EXPECT_EQ(error_of(running.call("claude_add")), "This works on a Mac only");
    // An argument the command does not know changes nothing in the answer.
    EXPECT_EQ(error_of(running.call("claude_add", {{"anything", 1}})), "This works on a Mac only");
}

TEST(RegistryBodies, MainThreadBodiesRunInTheLoopAndTasksRunAtOnce) {
    test_support::RunningApp running;
    // Written by clip_stop on the loop's thread and read only after that call has been answered,
    // so it needs no lock.
    std::thread::id loop_thread;
    running.app().registry().set_body("clip_stop", [&](const CommandArgs&) -> Answer {
        loop_thread = std::this_thread::get_id();
        return nullptr;
    });
    // Two task calls that each wait for the other: they finish only if they run at the same time. (Not
    // std::latch: the atomic waits of mingw's GCC 12.2 library can miss a wake-up.)
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    auto arrive_and_wait = [&] {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        // The condition is checked under the lock, so the later of the two calls passes at once
        // and the earlier one cannot miss the notification. Were the calls run one after the
        // other, the first would wait here for good.
        arrived.wait(lock, [&] { return waiting == 2; });
    };
    std::atomic<bool> task_on_loop{false};
    running.app().registry().set_body("clip_read", [&](const CommandArgs& args) -> Answer {
        // Comparing is meaningful only because the clip_stop call was answered before the first
        // clip_read began.
        if (std::this_thread::get_id() == loop_thread)
            task_on_loop = true;
        arrive_and_wait();
        return args.text("job");
    });
    // An exception that leaves a body must become the call's error, with its what() as the text,
    // and not end the program.
    running.app().registry().set_body(
        "save_pick", [](const CommandArgs&) -> Answer { throw std::runtime_error("disk on fire"); });
    running.start();

    // Fills loop_thread, which the rest of the test relies on.
    ASSERT_TRUE(running.call("clip_stop", {{"run", ""}}).ok());
    EXPECT_NE(loop_thread, std::this_thread::get_id());
    // Both calls are made before either answer is awaited. Waiting for the first in between would
    // block forever, as its body needs the second to arrive.
    auto first = running.platform().call("clip_read", {{"job", "one1"}, {"file", "a"}, {"offset", 0}});
    auto second = running.platform().call("clip_read", {{"job", "two2"}, {"file", "a"}, {"offset", 0}});
    EXPECT_EQ(*first.get(), "one1");
    EXPECT_EQ(*second.get(), "two2");
    EXPECT_FALSE(task_on_loop);
    EXPECT_EQ(error_of(running.call("save_pick", {{"name", "a"}})), "disk on fire");
}
