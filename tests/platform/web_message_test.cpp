// The web messages of the page bridge on WebView2: what a call's text gives, and what an answer's is.

#include "platform/win32/web_message.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::platform::win32;
using nlohmann::json;

TEST(WebMessage, ReadsTheCallsItsScriptWrites) {
    struct Case {
        const char* text;
        std::uint64_t id;
        const char* document;
        const char* name;
        json args;
    };
    // The raw string's doubled backslash is a JSON escape for one, as is the C++ escape in the
    // expected path. The third row's call is the largest 64-bit unsigned value, which a signed
    // integer or a double could not hold exactly; its empty doc is accepted too.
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
        auto message = parse_web_message(c.text);
        // Both parts are asserted before they are dereferenced below; a failure ends the whole
        // test, not just this case.
        ASSERT_TRUE(message.call);
        ASSERT_TRUE(message.address);
        EXPECT_EQ(message.address->id, c.id);
        EXPECT_EQ(message.address->document, c.document);
        EXPECT_EQ(message.call->name, c.name);
        EXPECT_EQ(message.call->args, c.args);
    }
}

TEST(WebMessage, RefusesWhatItsScriptCannotHaveWritten) {
    struct Case {
        const char* text;
        bool answerable; // its call and document can still be read, so the page hears why
    };
    // Call must be a non-negative whole number and doc a string, or there is no address to answer
    // to. In the last three rows both are good and only the name is missing or no string, so the
    // address survives without a call.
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
        auto message = parse_web_message(c.text);
        EXPECT_FALSE(message.call);
        EXPECT_EQ(message.address.has_value(), c.answerable);
        if (message.address) {
            // Each answerable row uses call 1 and doc "d", so fixed values serve for all of them.
            EXPECT_EQ(message.address->id, 1u);
            EXPECT_EQ(message.address->document, "d");
        }
    }
}

TEST(WebMessage, AnswersNameTheirCallAndDocument) {
    CallAddress address{7, "4f0a"};
    // The texts are compared whole, so key order counts: nlohmann's default object sorts its keys,
    // which puts id before port although port was given first.
    EXPECT_EQ(bridge_answer(address, json{{"port", 8765}, {"id", "a"}}),
              R"({"answer":{"id":"a","port":8765},"call":7,"doc":"4f0a"})");
    // A null answer still writes its answer key, which keeps it distinct from an error.
    EXPECT_EQ(bridge_answer(address, json(nullptr)), R"({"answer":null,"call":7,"doc":"4f0a"})");
    EXPECT_EQ(bridge_answer(address, json("say \"hi\"\n")),
              R"({"answer":"say \"hi\"\n","call":7,"doc":"4f0a"})");
    // An error puts its text under error and has no answer key, so the page can tell the two
    // outcomes apart by the key alone.
    EXPECT_EQ(bridge_answer(address, base::Error{"the file is too large"}),
              R"({"call":7,"doc":"4f0a","error":"the file is too large"})");
}
