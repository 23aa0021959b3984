/*
 * Rebuilds the engine's command line from the page's words, adding a word only after it has passed
 * a check. The first word must be a known step; after it, bare words must be identifiers, and an
 * option takes the next word as its value, except "--sent", which stands alone. "--sent" and
 * "--pick" do not reach the engine: each is replaced by "--src" and a path worked out on this
 * side. The first word that fails ends the check with an error, so a partial line is never
 * returned.
 */
#include "clip/engine_line.h"

#include "base/paths.h"
#include "clip/clip_folders.h"
#include "clip/identifier.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace quillory::clip {

namespace {

const base::Error not_a_job{"that is not a clipping job"};

constexpr std::array steps = {"look", "check", "media", "finish", "export", "prepare"};

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // A text shorter than the prefix gives a shorter view, which compares unequal, so no length
    // test is needed.
    return text.substr(0, prefix.size()) == prefix;
}

// Empty, or a short single-line text that the engine cannot take for an option.
bool is_clip_name(std::string_view name) {
    if (name.empty())
        return true;
    // The limit counts bytes, so a name written in two-byte letters can hold 500 of them.
    if (name.size() > 1000 || name.front() == '-')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        // U+0080 to U+009F are the two-byte sequences C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < name.size()) {
            auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return false;
        }
    }
    return true;
}

// An unknown option and a known one with a value outside its list both give false, so the caller
// answers them alike.
bool is_allowed_option(std::string_view option, std::string_view value) {
    if (option == "--name")
        return is_clip_name(value);
    if (option == "--kind")
        return one_of(value, {"gaming", "sports", "podcast", "talking"});
    if (option == "--hook" || option == "--faces")
        return one_of(value, {"0", "1"});
    if (option == "--picks")
        return value == "-"; // the picks always arrive on standard input
    if (option == "--url")
        return starts_with(value, "https://") || starts_with(value, "http://");
    if (option == "--out")
        return one_of(value, {"canvas", "auto"});
    if (option == "--length")
        return one_of(value, {"30", "60", "90", "auto"});
    if (option == "--format")
        return one_of(value, {"1:1", "9:16", "16:9"});
    if (option == "--captions")
        return one_of(value, {"off", "bold", "clean", "karaoke"});
    return false;
}

} // namespace

base::Result<std::vector<std::string>> engine_line(std::string_view run, const std::vector<std::string>& args,
                                                   const PickLookup& find_pick) {
    if (!is_identifier(run) || args.size() > max_engine_words)
        return not_a_job;
    if (args.empty() || std::find(steps.begin(), steps.end(), args.front()) == steps.end())
        return not_a_job;

    // For "look", "j1", "--pick", "p1", with j1 passing as an identifier, the line becomes "look",
    // "j1", "--src" and the path found for p1.
    std::vector<std::string> line{args.front()};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!starts_with(word, "--")) {
            if (!is_identifier(word))
                return not_a_job;
            line.push_back(word);
        } else if (word == "--sent") {
            // The word after the step is used as the job id, so it must already be in the line
            // when "--sent" is met; upload_file then checks it as a job id.
            if (line.size() < 2)
                return not_a_job;
            line.insert(line.end(), {"--src", base::path_to_utf8(TRY(upload_file(line[1])))});
        } else {
            if (i + 1 >= args.size())
                return not_a_job;
            // Moving i on consumes the value, so the loop does not meet it again as a bare word.
            const std::string& value = args[++i];
            if (word == "--pick") {
                // The value is only a key for the lookup, never a path. An unknown key gets its
                // own error text, since choosing again can solve it.
                auto path = find_pick(value);
                if (!path)
                    return base::Error{"choose the video again"};
                line.insert(line.end(), {"--src", base::path_to_utf8(*path)});
            } else if (is_allowed_option(word, value)) {
                line.insert(line.end(), {word, value});
            } else {
                return not_a_job;
            }
        }
    }
    return line;
}

} // namespace quillory::clip
