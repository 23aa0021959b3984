// The native end of the page bridge on WebView2: that the ACL judges the address the runtime gives for
// the sending document, and that answers reach the main thread in order.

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

namespace {

// A call as the bridge script sends it, from the document at `source`, run through the registry; its
// answer, as the page would get it.
json answer_for(CommandRegistry& registry, MainQueue& queue, const std::string& source,
                const std::string& name) {
    // Call 3 and doc "d" are markers the test expects back in the answer.
    auto message = parse_web_message(json{{"call", 3}, {"doc", "d"}, {"name", name}}.dump());
    EXPECT_TRUE(message.call);
    std::optional<std::string> answer;
    // The source is passed beside the message, not in it, so the page's own text has no say in the
    // address that is judged.
    registry.dispatch(page_call_for(std::move(*message.address), std::move(*message.call), source, "main",
                                    queue, [&](std::string text) { answer = std::move(text); }));
    // The answer comes by way of the queue, so this thread has to run its message loop to receive
    // it.
    EXPECT_TRUE(pump_until([&] { return answer.has_value(); })) << "no answer for " << name;
    // With no answer this parses to a JSON null, so the caller's comparisons fail instead of the
    // parse throwing.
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
    // The fourth source begins with the whole front-end origin but goes on to another host, so a
    // plain prefix check would let it through. The fifth keeps the host and sets the scheme to
    // http: for an https origin find gives 5, the substring from 8 is the bare host, and the case
    // expects a refusal.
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
        // The whole object is compared when the call is allowed, so a stray error key would fail
        // it too.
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
        auto message = parse_web_message(json{{"call", i}, {"doc", "d"}, {"name", "clip_read"}}.dump());
        ASSERT_TRUE(message.call);
        page_calls.push_back(page_call_for(std::move(*message.address), std::move(*message.call),
                                           "https://x.example/", "main", **queue, [&](std::string text) {
                                               // Only ever turned on, so a single answer on a wrong
                                               // thread is remembered to the end.
                                               off_main_thread |= std::this_thread::get_id() != main_thread;
                                               answered.push_back(
                                                   json::parse(text)["call"].get<std::uint64_t>());
                                           }));
    }
    // The calls are answered by hand, with no registry between, one after another from 0 to 199:
    // the order checked below.
    std::thread worker([&] {
        for (auto& call : page_calls)
            call.respond(json("chunk"));
    });
    // All responses are made before this thread pumps, so respond has to return without waiting
    // for the main thread, or the join would never end.
    worker.join();
    ASSERT_TRUE(pump_until([&] { return answered.size() == calls; }));
    EXPECT_FALSE(off_main_thread);
    for (int i = 0; i < calls; ++i)
        ASSERT_EQ(answered[i], static_cast<std::uint64_t>(i));
}
