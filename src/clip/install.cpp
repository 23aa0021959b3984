/*
 * Connects the page's clip commands to the code that does the work. The Clip is created first,
 * because the run, stop and pick handlers and the exit step hold a reference to it and so rely on
 * it outliving them. Putting, reading and revealing need no Clip and go to free functions.
 */
#include "clip/install.h"

#include "clip/read_back.h"
#include "clip/reveal_clip.h"
#include "clip/upload.h"

namespace quillory::clip {

namespace {

const platform::FileFilter video_filter{"Video", {"mp4", "mov", "m4v", "webm", "mkv", "avi"}};

// Turns a result without a value into a command's answer: the error if it failed, otherwise null.
platform::Answer answer_of(base::Result<void> result) {
    if (!result)
        return result.error();
    return nullptr;
}

} // namespace

void install(shell::App& app, ClipOptions options) {
    Clip& clip = app.manage<Clip>(app.platform(), std::move(options));
    auto& registry = app.registry();

    registry.set_body("clip_run", [&clip](const shell::CommandArgs& args) {
        return clip.run(args.text("run"), args.text_list("args"), args.optional_text("input"));
    });
    registry.set_body("clip_stop", [&clip](const shell::CommandArgs& args) -> platform::Answer {
        clip.stop(args.text("run"));
        return nullptr;
    });
    // A cancelled dialog answers null, not an error. The return type is spelled out because the
    // returns differ: null, JSON, or the error TRY passes on.
    registry.set_body("clip_pick", [&clip, &app](const shell::CommandArgs&) -> platform::Answer {
        auto chosen = app.platform().choose_open_file(video_filter);
        if (!chosen)
            return nullptr;
        return nlohmann::json{{"id", TRY(clip.add_pick(std::move(*chosen)))}};
    });
    registry.set_body("clip_put", [](const shell::CommandArgs& args) {
        return answer_of(put_chunk(args.text("job"), args.text("data"), args.boolean("first")));
    });
    registry.set_body("clip_read", [](const shell::CommandArgs& args) -> platform::Answer {
        return nlohmann::json(
            TRY(read_chunk(args.text("job"), args.text("file"), args.unsigned64("offset"))));
    });
    registry.set_body("clip_reveal", [&app](const shell::CommandArgs& args) {
        return answer_of(reveal_clip(app.platform(), args.text("path")));
    });
    app.add_exit_step([&clip] { clip.stop_all(); });
}

} // namespace quillory::clip
