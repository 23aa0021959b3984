/*
 * Lets the user choose a target and remembers it under a fresh random id, so the page holds an id
 * and a display name, not the path.
 */
#include "saves/save_pick.h"

#include "base/random_id.h"
#include "saves/path_text.h"
#include "saves/suggested_name.h"

#include <chrono>

namespace quillory::saves {

namespace {

std::uint64_t now_milliseconds() {
    auto since_1970 = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives a negative count, which the cast would turn into a huge time.
    return since_1970.count() < 0 ? 0 : static_cast<std::uint64_t>(since_1970.count());
}

} // namespace

platform::Answer save_pick(Saves& saves, platform::Platform& platform, std::string_view suggested_name) {
    auto cleaned = clean_suggested_name(suggested_name);
    auto chosen = platform.choose_save_file(cleaned);
    if (!chosen)
        return nullptr;
    auto name = file_name_text(*chosen);
    if (name.empty())
        name = cleaned;
    const std::string id = TRY(base::random_id());
    // With `wrote` at 0, an automatic save is normally refused until a first write completes.
    saves.add(id, SavePlace{*chosen, 0, now_milliseconds()});
    return nlohmann::json{{"id", id}, {"name", name}};
}

} // namespace quillory::saves
