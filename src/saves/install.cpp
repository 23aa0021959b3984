/*
 * Connects the save commands to one Saves that the app owns: save_pick answers with an id, and
 * save_write takes that id back with each chunk.
 */
#include "saves/install.h"

#include "saves/save_pick.h"
#include "saves/save_write.h"

namespace quillory::saves {

void install(shell::App& app, SavesOptions options) {
    auto& saves = app.manage<Saves>(std::move(options));
    app.add_setup_step([&saves] { saves.load(); });
    app.registry().set_body("save_pick", [&saves, &app](const shell::CommandArgs& args) -> platform::Answer {
        return save_pick(saves, app.platform(), args.text("name"));
    });
    app.registry().set_body("save_write", [&saves](const shell::CommandArgs& args) -> platform::Answer {
        // The chunk's data is a view into the text held by args, which outlives this synchronous
        // call.
        TRY(save_write(saves, SaveChunk{args.text("id"), args.text("data"), args.boolean("first"),
                                        args.boolean("last"), args.boolean("auto")}));
        return nullptr;
    });
}

} // namespace quillory::saves
