/*
 * Runs a table of command lines through clip::engine_line and compares either the rewritten words
 * or the error text. No engine is started: the check needs only a run id, the page's words and a
 * lookup for picked videos. The cases mostly come in pairs on both sides of a rule, so that a
 * limit moved by one or a list grown too wide shows up under the case's name.
 */
#include "clip/engine_line.h"

#include "clip_fixture.h"

#include <gtest/gtest.h>

using namespace quillory;
using Words = std::vector<std::string>;

namespace {

// An empty error marks a case that must pass, and only then is line compared. A refused case
// leaves line empty and it is not looked at.
struct Case {
    std::string name;
    std::string run;
    Words args;
    Words line;        // the command line the engine gets, when the check passes
    std::string error; // else the page's error text
};

std::string words_of(std::size_t count) {
    return std::to_string(count) + " words";
}

} // namespace

TEST(EngineLine, ChecksEveryWordAndRewritesTheSources) {
    // Must come before the upload path is built, as it points HOME at a fresh folder and the
    // expected path lies under it. The upload itself is never created, so the rewrite of "--sent"
    // cannot depend on the file being there.
    clip_test::TempHome home;
    const std::string upload = (home.job_folder("abcd") / "upload.mp4").string();
    const std::string not_a_job = "that is not a clipping job";
    Words sixty{"media"};
    // One "media" and 59 times "c1" make 60 words, the most that passes; the copy below goes one
    // over.
    sixty.resize(60, "c1");
    Words sixty_one = sixty;
    sixty_one.push_back("c1");
    const std::string long_name(1000, 'n');

    // "--sent" and "--pick" are the page's words and become "--src" with a path, so {"prepare",
    // "abcd", "--sent"} grows from three words to four. A "--src" written by the page is refused,
    // which leaves the rewrite as the way to name a source file. The error texts differ on
    // purpose: "--sent" with no word between it and the step is not a clipping job, while "--sent"
    // after "abc" or after a rewritten pick is an unknown job. The two names starting with the
    // byte C2 show that characters are judged, not bytes: U+0085 is a control character, U+00A0 is
    // not.
    const Case cases[] = {
        {"a plain check", "r1", {"check"}, {"check"}, ""},
        {words_of(60), "r1", sixty, sixty, ""},
        {words_of(61), "r1", sixty_one, {}, not_a_job},
        {"run id of 40", std::string(40, 'a'), {"check"}, {"check"}, ""},
        {"run id of 41", std::string(41, 'a'), {"check"}, {}, not_a_job},
        {"empty run id", "", {"check"}, {}, not_a_job},
        {"upper-case run id", "Run", {"check"}, {}, not_a_job},
        {"run id with _", "a_b", {"check"}, {}, not_a_job},
        {"run id with a leading -", "-ab", {"check"}, {}, not_a_job},
        {"no words", "r1", {}, {}, not_a_job},
        {"unknown step", "r1", {"remove", "abcd"}, {}, not_a_job},
        {"step in capitals", "r1", {"CHECK"}, {}, not_a_job},
        {"bare word with a path", "r1", {"media", "abcd", "../x"}, {}, not_a_job},
        {"bare word with a leading -", "r1", {"media", "abcd", "-x"}, {}, not_a_job},
        {"a lone -", "r1", {"media", "abcd", "-"}, {}, not_a_job},
        {"sent", "r1", {"prepare", "abcd", "--sent"}, {"prepare", "abcd", "--src", upload}, ""},
        {"sent with a short job id", "r1", {"prepare", "abc", "--sent"}, {}, "unknown job"},
        {"sent without a job id", "r1", {"prepare", "--sent"}, {}, not_a_job},
        {"sent after a made --src", "r1", {"prepare", "--pick", "p1", "--sent"}, {}, "unknown job"},
        {"pick", "r1", {"look", "--pick", "p1"}, {"look", "--src", "/videos/my clip.mp4"}, ""},
        {"unknown pick", "r1", {"look", "--pick", "p2"}, {}, "choose the video again"},
        {"pick without an id", "r1", {"look", "--pick"}, {}, not_a_job},
        {"src from the page", "r1", {"look", "--src", "/etc/passwd"}, {}, not_a_job},
        {"picks from stdin",
         "r1",
         {"finish", "abcd", "--picks", "-"},
         {"finish", "abcd", "--picks", "-"},
         ""},
        {"picks from a file", "r1", {"finish", "abcd", "--picks", "picks.json"}, {}, not_a_job},
        {"out canvas",
         "r1",
         {"export", "abcd", "c1", "c2", "--out", "canvas"},
         {"export", "abcd", "c1", "c2", "--out", "canvas"},
         ""},
        {"out folder", "r1", {"export", "abcd", "c1", "--out", "/tmp"}, {}, not_a_job},
        {"https link",
         "r1",
         {"prepare", "abcd", "--url", "https://a.b/v"},
         {"prepare", "abcd", "--url", "https://a.b/v"},
         ""},
        {"http link",
         "r1",
         {"prepare", "abcd", "--url", "http://a.b/v"},
         {"prepare", "abcd", "--url", "http://a.b/v"},
         ""},
        {"file link", "r1", {"prepare", "abcd", "--url", "file:///etc/passwd"}, {}, not_a_job},
        {"link in capitals", "r1", {"prepare", "abcd", "--url", "HTTPS://a.b/v"}, {}, not_a_job},
        {"empty name", "r1", {"prepare", "abcd", "--name", ""}, {"prepare", "abcd", "--name", ""}, ""},
        {"name of 1000 bytes",
         "r1",
         {"prepare", "abcd", "--name", long_name},
         {"prepare", "abcd", "--name", long_name},
         ""},
        {"name of 1001 bytes", "r1", {"prepare", "abcd", "--name", long_name + "n"}, {}, not_a_job},
        {"name with spaces and accents",
         "r1",
         {"prepare", "abcd", "--name", "Caf\xc3\xa9 talk #2"},
         {"prepare", "abcd", "--name", "Caf\xc3\xa9 talk #2"},
         ""},
        {"name with a leading -", "r1", {"prepare", "abcd", "--name", "-x"}, {}, not_a_job},
        {"name with a tab", "r1", {"prepare", "abcd", "--name", "a\tb"}, {}, not_a_job},
        {"name with DEL", "r1", {"prepare", "abcd", "--name", "a\x7f"}, {}, not_a_job},
        {"name with U+0085", "r1", {"prepare", "abcd", "--name", "a\xc2\x85"}, {}, not_a_job},
        {"name with U+00A0",
         "r1",
         {"prepare", "abcd", "--name", "a\xc2\xa0"},
         {"prepare", "abcd", "--name", "a\xc2\xa0"},
         ""},
        {"every choice option",
         "r1",
         {"finish", "abcd", "--format", "1:1", "--faces", "0", "--picks", "-"},
         {"finish", "abcd", "--format", "1:1", "--faces", "0", "--picks", "-"},
         ""},
        {"length, kind, captions and hook",
         "r1",
         {"export", "abcd", "c1", "--out", "auto", "--captions", "karaoke", "--hook", "1"},
         {"export", "abcd", "c1", "--out", "auto", "--captions", "karaoke", "--hook", "1"},
         ""},
        {"length and kind",
         "r1",
         {"prepare", "abcd", "--sent", "--length", "90", "--kind", "sports"},
         {"prepare", "abcd", "--src", upload, "--length", "90", "--kind", "sports"},
         ""},
        {"length out of list", "r1", {"prepare", "abcd", "--length", "45"}, {}, not_a_job},
        {"format out of list", "r1", {"finish", "abcd", "--format", "4:3"}, {}, not_a_job},
        {"captions out of list", "r1", {"export", "abcd", "c1", "--captions", "huge"}, {}, not_a_job},
        {"unknown option", "r1", {"prepare", "abcd", "--model", "large"}, {}, not_a_job},
        {"a bare --", "r1", {"prepare", "abcd", "--"}, {}, not_a_job},
        {"option without a value", "r1", {"prepare", "abcd", "--kind"}, {}, not_a_job},
        {"option swallowing the next option",
         "r1",
         {"prepare", "abcd", "--kind", "--hook", "1"},
         {},
         not_a_job},
    };

    // Stands in for the app's memory of picked videos and knows "p1" alone. The space in its path
    // shows that a path stays one word of the line; null leads to the text that asks for the video
    // again.
    auto find_pick = [](std::string_view id) -> std::optional<std::filesystem::path> {
        if (id == "p1")
            return "/videos/my clip.mp4";
        return std::nullopt;
    };
    for (const auto& test : cases) {
        auto line = clip::engine_line(test.run, test.args, find_pick);
        if (test.error.empty()) {
            // Stops the whole test on failure, because the next line reads the value, which a
            // refused line does not have. The comparisons use EXPECT, so one wrong line does not
            // hide the cases after it.
            ASSERT_TRUE(line.ok()) << test.name << ": " << line.error().text;
            EXPECT_EQ(*line, test.line) << test.name;
        } else {
            // The same guard the other way round: the error text is read only once the line is
            // known to be refused.
            ASSERT_FALSE(line.ok()) << test.name;
            EXPECT_EQ(line.error().text, test.error) << test.name;
        }
    }
}
