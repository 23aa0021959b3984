// Save places whose names are not ASCII: the path travels as UTF-8 through the page, the table and the
// durable replace, and the file on disk carries the name the user chose, on every system.

#include "base/base64.h"
#include "base/paths.h"
#include "saves/durable_file.h"
#include "saves/install.h"
#include "saves/places_file.h"
#include "support/running_app.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

using namespace quillory;
using test_support::read_file;

namespace {

// Mixes characters that take one, two and three bytes in UTF-8: plain letters, the umlaut, and the
// dash, the Japanese characters and the check mark.
const std::string name_utf8 = "Überschrift – 日本 ✓.txt";

// The names in the folder, as UTF-8.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(base::path_to_utf8(entry.path().filename()));
    // A directory is listed in no particular order, so the names are sorted to compare equal to a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NonAsciiTarget, IsPickedWrittenInChunksAndRecordedByItsOwnName) {
    test_support::TempFolder data, documents;
    test_support::RunningApp running;
    saves::install(running.app(), {.data_folder = data.path()});
    running.start();

    const auto target = documents.path() / base::path_from_utf8(name_utf8);
    // The dialog's answer has to be waiting before save_pick asks for it.
    running.platform().queue_save_answer(target);
    auto picked = running.call("save_pick", {{"name", name_utf8}});
    ASSERT_TRUE(picked.ok()) << picked.error().text;
    EXPECT_EQ(running.platform().save_requests(), std::vector<std::string>{name_utf8});
    EXPECT_EQ(picked->at("name"), name_utf8);
    const std::string id = picked->at("id");

    // Two chunks take the write through both of its stages: the first starts the temporary file,
    // and the last completes it and moves it to the target, which then holds "first, last".
    for (auto [bytes, first, last] : {std::tuple{"first, ", true, false}, std::tuple{"last", false, true}}) {
        auto written = running.call("save_write", {{"id", id},
                                                   {"data", base::base64_encode(bytes)},
                                                   {"first", first},
                                                   {"last", last},
                                                   {"auto", false}});
        ASSERT_TRUE(written.ok()) << written.error().text;
    }
    // One exact name in the folder also proves that the temporary file is gone.
    EXPECT_EQ(names_in(documents.path()), std::vector<std::string>{name_utf8});
    EXPECT_EQ(read_file(target), "first, last");

    const std::string table = read_file(data.path() / "save-places.json");
    EXPECT_NE(table.find("\"path\":" + nlohmann::json(base::path_to_utf8(target)).dump()), std::string::npos)
        << table;
    // Reading the table back has to give the same path, not just text that looks right.
    EXPECT_EQ(saves::parse_places(table).at(id).path, target);
}

TEST(NonAsciiTarget, ReplacingAFileKeepsItsNameAndLeavesNoTemporaryFile) {
    test_support::TempFolder folder;
    const auto target = folder.path() / base::path_from_utf8(name_utf8);
    // No file exists yet, so the first replace creates the target and the second one covers
    // overwriting it.
    ASSERT_TRUE(saves::replace_file(target, "old").ok());
    auto replaced = saves::replace_file(target, "new content");
    ASSERT_TRUE(replaced.ok()) << replaced.error().text;
    EXPECT_EQ(read_file(target), "new content");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{name_utf8});
}

} // namespace
