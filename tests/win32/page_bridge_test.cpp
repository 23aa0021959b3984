// The native end of the page bridge on WebView2: what it reads from a web message, what it answers,
// and that the ACL judges the address the runtime gives for the sending document.

#include "platform/win32/page_bridge.h"

#include "base/thread_checks.h"
#include "config/settings.h"
#include "message_loop.h"
#include "platform/headless/headless_platform.h"
#include "shell/command_registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quillory;
using namespace quillory::shell;
using namespace quillory::platform;
using namespace quillory::platform::win32;
using nlohmann::json;
using test_support::pump_until;

TEST(PageBridge, ReadsTheCallsItsScriptWrites) {
    struct Case {
        const char* text;
        std::uint64_t id;
        const char* document;
        const char* name;
        json args;
    };
    const Case cases[] = {
        {R"({"args":{"path":"C:\\a b.mp4"},"call":7,"doc":"4f0a","name":"clip_reveal"})",
         7,
         "4f0a",
         "clip_reveal",
         {{"path", "C:\\a b.mp4"}}},
        {R"({"call":1,"doc":"d","name":"mcp_stop"})", 1, "d", "mcp_stop", json::object()},
        {R"({"args":null,"call":18446744073709551615,"doc":"","name":"x"})", 18446744073709551615u, "", "x",
         json::object()},
        // What args holds is the registry's to judge.
        {R"({"args":[1],"call":2,"doc":"d","name":"clip_run"})", 2, "d", "clip_run", json::array({1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto call = parse_bridge_call(c.text);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->address.id, c.id);
        EXPECT_EQ(call->address.document, c.document);
        EXPECT_EQ(call->name, c.name);
        EXPECT_EQ(call->args, c.args);
    }
}

TEST(PageBridge, RefusesWhatItsScriptCannotHaveWritten) {
    struct Case {
        const char* text;
        bool answerable; // its call and document can still be read, so the page hears why
    };
    const Case cases[] = {
        {"", false},
        {"not json", false},
        {R"(["call",1])", false},
        {R"("{\"call\":1,\"doc\":\"d\",\"name\":\"x\"}")", false}, // a JSON string, not the call in it
        {R"({"doc":"d","name":"x"})", false},
        {R"({"call":-1,"doc":"d","name":"x"})", false},
        {R"({"call":1.5,"doc":"d","name":"x"})", false},
        {R"({"call":"1","doc":"d","name":"x"})", false},
        {R"({"call":1,"name":"x"})", false},
        {R"({"call":1,"doc":7,"name":"x"})", false},
        {R"({"call":1,"doc":"d"})", true},
        {R"({"call":1,"doc":"d","name":null})", true},
        {R"({"call":1,"doc":"d","name":["mcp_stop"]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(parse_bridge_call(c.text));
        auto address = unreadable_call_address(c.text);
        EXPECT_EQ(address.has_value(), c.answerable);
        if (address) {
            EXPECT_EQ(address->id, 1u);
            EXPECT_EQ(address->document, "d");
        }
    }
}

TEST(PageBridge, AnswersNameTheirCallAndDocument) {
    CallAddress address{7, "4f0a"};
    EXPECT_EQ(bridge_answer(address, json{{"port", 8765}, {"id", "a"}}),
              R"({"answer":{"id":"a","port":8765},"call":7,"doc":"4f0a"})");
    EXPECT_EQ(bridge_answer(address, json(nullptr)), R"({"answer":null,"call":7,"doc":"4f0a"})");
    EXPECT_EQ(bridge_answer(address, json("say \"hi\"\n")),
              R"({"answer":"say \"hi\"\n","call":7,"doc":"4f0a"})");
    EXPECT_EQ(bridge_answer(address, base::Error{"the file is too large"}),
              R"({"call":7,"doc":"4f0a","error":"the file is too large"})");
}

namespace {

// A call as the bridge script sends it, from the document at `source`, run through the registry; its
// answer, as the page would get it.
json answer_for(CommandRegistry& registry, MainQueue& queue, const std::string& source,
                const std::string& name) {
    auto call = parse_bridge_call(json{{"call", 3}, {"doc", "d"}, {"name", name}}.dump());
    EXPECT_TRUE(call);
    std::optional<std::string> answer;
    registry.dispatch(page_call_for(std::move(*call), source, "main", queue,
                                    [&](std::string text) { answer = std::move(text); }));
    EXPECT_TRUE(pump_until([&] { return answer.has_value(); })) << "no answer for " << name;
    return json::parse(answer.value_or("null"));
}

} // namespace

TEST(PageBridge, TheAclJudgesTheSendingDocumentsAddress) {
    base::MainThreadScope main_thread;
    auto queue = MainQueue::create();
    ASSERT_TRUE(queue) << queue.error().text;
    headless::HeadlessPlatform platform;
    CommandRegistry registry(platform);
    const std::string front_end(config::frontend_origin);
    const std::string toggle = "plugin:window|toggle_maximize";

    struct Case {
        std::string source;
        bool allowed;
    };
    const Case cases[] = {
        {front_end + "/", true},
        {front_end + "/board/7?tab=layers#top", true},
        {"https://evil.example/", false},
        {front_end + ".evil.example/", false},
        {"http://" + front_end.substr(front_end.find("://") + 3) + "/", front_end.starts_with("http://")},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto answer = answer_for(registry, **queue, c.source, toggle);
        EXPECT_EQ(answer["call"], 3);
        EXPECT_EQ(answer["doc"], "d");
        if (c.allowed)
            EXPECT_EQ(answer, (json{{"answer", nullptr}, {"call", 3}, {"doc", "d"}}));
        else
            EXPECT_EQ(answer["error"], "Command " + toggle + " not allowed by ACL");
    }
}

TEST(PageBridge, AnswersFromAnyThreadReachTheMainThreadInOrder) {
    auto queue = MainQueue::create();
    ASSERT_TRUE(queue) << queue.error().text;
    const auto main_thread = std::this_thread::get_id();
    constexpr int calls = 200;
    std::vector<PageCall> page_calls;
    std::vector<std::uint64_t> answered;
    bool off_main_thread = false;
    for (int i = 0; i < calls; ++i) {
        auto call = parse_bridge_call(json{{"call", i}, {"doc", "d"}, {"name", "clip_read"}}.dump());
        ASSERT_TRUE(call);
        page_calls.push_back(
            page_call_for(std::move(*call), "https://x.example/", "main", **queue, [&](std::string text) {
                off_main_thread |= std::this_thread::get_id() != main_thread;
                answered.push_back(json::parse(text)["call"].get<std::uint64_t>());
            }));
    }
    std::thread worker([&] {
        for (auto& call : page_calls)
            call.respond(json("chunk"));
    });
    worker.join();
    ASSERT_TRUE(pump_until([&] { return answered.size() == calls; }));
    EXPECT_FALSE(off_main_thread);
    for (int i = 0; i < calls; ++i)
        ASSERT_EQ(answered[i], static_cast<std::uint64_t>(i));
}
