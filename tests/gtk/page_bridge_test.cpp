#include "platform/gtk/page_bridge.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::platform;
using namespace quillory::platform::gtk;

TEST(PageBridge, ReadsTheMessagesItsScriptSends) {
    auto message =
        parse_bridge_message("https://app.example/\n{\"args\":{\"op\":\"check\"},\"name\":\"tool_do\"}");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->document_url, "https://app.example/");
    EXPECT_EQ(message->name, "tool_do");
    EXPECT_EQ(message->args, nlohmann::json({{"op", "check"}}));

    // Absent or null arguments are an empty object; other shapes pass on for the registry to refuse.
    EXPECT_EQ(parse_bridge_message("u\n{\"name\":\"mcp_stop\"}")->args, nlohmann::json::object());
    EXPECT_EQ(parse_bridge_message("u\n{\"name\":\"mcp_stop\",\"args\":null}")->args,
              nlohmann::json::object());
    EXPECT_EQ(parse_bridge_message("u\n{\"name\":\"mcp_stop\",\"args\":[1]}")->args,
              nlohmann::json::array({1}));

    for (const char* broken :
         {"", "no line break", "u\nnot json", "u\n{\"args\":{}}", "u\n{\"name\":7}", "u\n[]"})
        EXPECT_FALSE(parse_bridge_message(broken).has_value()) << broken;
}

TEST(PageBridge, LongTextsFollowTheJsonLineInTheirPlaces) {
    // Lengths count UTF-16 units, as the page's script does: "é€" is 2, "😀" alone is 2, in 2 + 3 + 4 bytes.
    auto message = parse_bridge_call(
        "https://app.example",
        "{\"texts\":[[\"data\",4],[\"text\",5]],\"name\":\"save_write\",\"args\":{\"id\":\"x\"}}\nQUJDé€😀x");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->document_url, "https://app.example");
    EXPECT_EQ(message->args, nlohmann::json({{"id", "x"}, {"data", "QUJD"}, {"text", "é€😀x"}}));
    // Long ASCII runs are taken eight bytes at a time; the run may end anywhere.
    std::string run(70001, 'Q');
    message = parse_bridge_call("u", "{\"texts\":[[\"data\",70000]],\"name\":\"clip_put\"}\n" +
                                         run.substr(0, 69999) + "é");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->args["data"], run.substr(0, 69999) + "é");
    // A length that is no multiple of eight, and characters in a text's last seven units: "é" starts
    // in the last byte of an eight-byte word.
    const std::string odd(4099, 'Q'), tail = std::string(4103, 'Q') + "é€😀";
    message = parse_bridge_call("u", "{\"texts\":[[\"data\",4099],[\"text\",4107]],\"name\":\"clip_put\"}\n" +
                                         odd + tail);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->args, nlohmann::json({{"data", odd}, {"text", tail}}));

    const char* head = "{\"texts\":[[\"data\",2]],\"name\":\"clip_put\",\"args\":{}}\n";
    for (std::string broken : {
             std::string(head) + "Q",     // shorter than its length
             std::string(head) + "QQQ",   // bytes after the last text
             std::string(head) + "Q\xff", // not UTF-8
             std::string(head) + "Q😀",    // the length ends inside a pair
             std::string("{\"texts\":[[\"data\",-1]],\"name\":\"clip_put\"}\n"), // not a length
             std::string("{\"texts\":[[\"data\"]],\"name\":\"clip_put\"}\n"),
             std::string("{\"texts\":{},\"name\":\"clip_put\"}\n"),
             std::string(
                 "{\"texts\":[[\"0\",1]],\"name\":\"clip_put\",\"args\":[]}\nQ"), // args not an object
             std::string("{\"name\":\"clip_put\"}\nQ"),                           // text without a length
             // A long text cut short inside its last eight-byte word, in a buffer of just its size.
             "{\"texts\":[[\"data\",4110]],\"name\":\"clip_put\"}\n" + std::string(4099, 'Q'),
         })
        EXPECT_FALSE(parse_bridge_call("u", broken).has_value()) << broken;
}

TEST(PageBridge, RepliesCarryTheAnswerOrTheErrorText) {
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json(nullptr))), "jnull");
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json({{"b", 1}, {"a", "x"}}))), "j{\"a\":\"x\",\"b\":1}");
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json("QUJD\"\\\n"))), "sQUJD\"\\\n");
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json(std::string("a\0b", 3)))), "j\"a\\u0000b\"");
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json("bad\xff"))), "j\"bad\xef\xbf\xbd\"");
    // Long texts are checked eight bytes at a time, up to whatever their last word holds.
    const std::string run(4099, 'Q');
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json(run + "é"))), "s" + run + "é");
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json(run + "\xff"))), "j\"" + run + "\xef\xbf\xbd\"");
    EXPECT_EQ(bridge_reply_text(Answer(nlohmann::json(run + "QQQQ\xff"))),
              "j\"" + run + "QQQQ\xef\xbf\xbd\"");
    EXPECT_EQ(bridge_reply_text(Answer(base::Error{"Command nope not allowed by ACL"})),
              "e\"Command nope not allowed by ACL\"");
}

TEST(PageBridge, ACallFromADocumentTheViewNoLongerShowsMatchesNoPattern) {
    EXPECT_EQ(calling_page_url("https://app.example/work?id=1", "https://app.example/work"),
              "https://app.example/work?id=1");
    // The view has started loading the front end while the old page still runs.
    EXPECT_EQ(calling_page_url("https://app.example/", "https://evil.example/"), "");
    EXPECT_EQ(calling_page_url("https://app.example/", "https://app.example:444/"), "");
    EXPECT_EQ(calling_page_url("https://app.example/", "not an address"), "");
    // A request names its caller by origin alone.
    EXPECT_EQ(calling_page_url("https://app.example/work", "https://app.example"),
              "https://app.example/work");
    EXPECT_EQ(calling_page_url("https://app.example/work", "null"), "");
}
