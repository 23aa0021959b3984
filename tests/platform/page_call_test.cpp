// The page call's native end: the registry's call carries what the page sent, and its answer, made on
// any thread, reaches the main thread encoded and in hand-over order.

#include "platform/page_call.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quillory;
using namespace quillory::platform;
using nlohmann::json;

namespace {

// The test's own thread is the main thread, and runs the turns itself.
class TestQueue final : public MainQueueCore {
  public:
    using MainQueueCore::run_turn;

  private:
    // The test runs the turn itself, so an ask has nothing to do; true reports that it went out,
    // as the queue repeats a refused ask at the next hand-over.
    bool wake() override { return true; }
};

} // namespace

TEST(PageCall, DecodesTheNameAndArgsOfACall) {
    struct Case {
        json body;
        bool read;
        json args;
    };
    // Missing or null args become an empty object, and an array passes through unchanged. A body
    // that is no object, or whose name is missing or no string, gives no call; the args of those
    // rows are never compared.
    const Case cases[] = {
        {{{"name", "clip_reveal"}, {"args", {{"path", "/a"}}}}, true, {{"path", "/a"}}},
        {{{"name", "mcp_stop"}}, true, json::object()},
        {{{"name", "x"}, {"args", nullptr}}, true, json::object()},
        // What args holds is the registry's to judge.
        {{{"name", "x"}, {"args", json::array({1})}}, true, json::array({1})},
        {{{"args", json::object()}}, false, {}},
        {{{"name", nullptr}}, false, {}},
        {{{"name", json::array({"mcp_stop"})}}, false, {}},
        {json::array({"name", "x"}), false, {}},
        {json("x"), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        // The decoder gets a copy, so the expected name can still be read from the case whatever
        // decoding does to its argument.
        auto body = c.body;
        auto call = decode_call(body);
        ASSERT_EQ(call.has_value(), c.read);
        if (call) {
            EXPECT_EQ(call->name, c.body["name"]);
            EXPECT_EQ(call->args, c.args);
        }
    }
}

TEST(PageCall, AnswersFromAnyThreadReachTheMainThreadEncodedAndInOrder) {
    TestQueue queue;
    const auto main_thread = std::this_thread::get_id();
    constexpr int calls = 200;
    std::vector<PageCall> page_calls;
    std::vector<std::string> sent;
    bool encoded_on_main_thread = false;
    bool sent_off_main_thread = false;
    for (int i = 0; i < calls; ++i) {
        // Both callbacks outlive this pass of the loop, so the encoder copies i; by reference it
        // would read a variable that is gone once respond runs.
        auto made = page_call(
            DecodedCall{"clip_read", {{"n", i}}}, "main", "https://x.example/", queue,
            [&, i](const Answer& answer) {
                // A plain bool is enough: the worker's writes come before the join, and the main
                // thread reads the flag after it.
                encoded_on_main_thread |= std::this_thread::get_id() == main_thread;
                // The number in front ties each text to its call: call 2 gives 2:"chunk", with the
                // quotes that dump adds, and call 3 gives 3:eno.
                return std::to_string(i) + ":" + (answer ? answer->dump() : "e" + answer.error().text);
            },
            [&](std::string text) {
                sent_off_main_thread |= std::this_thread::get_id() != main_thread;
                sent.push_back(std::move(text));
            });
        EXPECT_EQ(made.window_label, "main");
        EXPECT_EQ(made.page_url, "https://x.example/");
        EXPECT_EQ(made.name, "clip_read");
        EXPECT_EQ(made.args, (json{{"n", i}}));
        page_calls.push_back(std::move(made));
    }
    std::thread worker([&] {
        for (int i = 0; i < calls; ++i)
            page_calls[i].respond(i % 2 == 0 ? Answer(json("chunk")) : Answer(base::Error{"no"}));
    });
    // With the worker finished and no turn run yet, anything already in sent must have bypassed
    // the queue.
    worker.join();
    EXPECT_TRUE(sent.empty()) << "an answer was sent from the thread that made it";
    queue.run_turn();
    EXPECT_FALSE(encoded_on_main_thread) << "answers were left for the main thread to encode";
    EXPECT_FALSE(sent_off_main_thread);
    // A shortfall ends the test here, since the loop below indexes sent up to calls.
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i)
        EXPECT_EQ(sent[i], std::to_string(i) + (i % 2 == 0 ? ":\"chunk\"" : ":eno"));
}
