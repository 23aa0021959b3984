/*
 * Checks the table of save places at two levels: the conversion between the table and its JSON
 * text, and the Saves object that loads that text and rewrites the file when a place is added or a
 * write is recorded. Loading is forgiving and leaves the file untouched; writing also trims the
 * table to 300 places. The Saves tests compare the table in memory with the file on disk, since
 * either could be wrong alone.
 */
#include "base/paths.h"
#include "saves/places_file.h"
#include "saves/saves.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quillory;
using namespace quillory::saves;
using test_support::read_file;
using test_support::TempFolder;
using test_support::write_file;

// A path that UTF-8 cannot represent: bytes that are not UTF-8 on Linux, an unpaired surrogate on Windows.
#ifdef _WIN32
const std::filesystem::path unrepresentable(L"/home/u/bad\xd800name");
#else
const std::filesystem::path unrepresentable("/home/u/bad\xffname");
#endif

TEST(PlacesFile, IsCompactWithIdsAndMembersInByteOrder) {
    SavePlaces places;
    // Byte order puts capitals first, so "F1" (0x46) comes before "a9" (0x61) and "f0" (0x66).
    // SavePlace is filled as path, wrote, at, while the text has at, path, wrote.
    places["f0"] =
        SavePlace{base::path_from_utf8("/home/u/caf\xc3\xa9 \"1\".txt"), 1700000000123, 1700000000000};
    // The largest 64-bit value has to come out digit for digit, which a detour through a double or
    // a signed number would spoil. The byte that is not UTF-8 becomes U+FFFD, so such a path can
    // be written but does not read back the same.
    places["a9"] = SavePlace{unrepresentable, 0, 18446744073709551615u};
    places["F1"] = SavePlace{"C:\\tab\there", 7, 8};
    EXPECT_EQ(places_json(places),
              "{\"F1\":{\"at\":8,\"path\":\"C:\\\\tab\\there\",\"wrote\":7},"
              "\"a9\":{\"at\":18446744073709551615,\"path\":\"/home/u/bad\xef\xbf\xbdname\","
              "\"wrote\":0},"
              "\"f0\":{\"at\":1700000000000,\"path\":\"/home/u/caf\xc3\xa9 \\\"1\\\".txt\","
              "\"wrote\":1700000000123}}");
    EXPECT_EQ(places_json({}), "{}");
}

TEST(PlacesFile, ReadingKeepsWhatIsUsable) {
    struct Case {
        std::string text;
        SavePlaces places;
    };
    // A place without a text path is dropped, while a time that is missing, negative, fractional,
    // quoted or too large only becomes 0; 18446744073709551616 is one more than 64 bits hold. Of
    // two equal keys the last wins. Text that is not a JSON object as a whole gives an empty
    // table.
    const Case cases[] = {
        {R"({"a":{"at":2,"path":"/x","wrote":3}})", {{"a", {"/x", 3, 2}}}},
        {R"({"a":{"path":"/x"}})", {{"a", {"/x", 0, 0}}}},
        {R"({"a":{"at":1},"b":{"path":5},"c":"/x","d":{"path":"/d"}})", {{"d", {"/d", 0, 0}}}},
        {R"({"a":{"path":"/x","wrote":-5,"at":1.5}})", {{"a", {"/x", 0, 0}}}},
        {R"({"a":{"path":"/x","wrote":"7","at":18446744073709551616}})", {{"a", {"/x", 0, 0}}}},
        {R"({"a":{"path":"/first"},"a":{"path":"/last"}})", {{"a", {"/last", 0, 0}}}},
        {R"({"a":{"path":"/x","path":"/y","at":1,"at":2}})", {{"a", {"/y", 0, 2}}}},
        {R"({"a":{"path":"/x","extra":[1]}})", {{"a", {"/x", 0, 0}}}},
        {"{}", {}},
        {R"([{"path":"/x"}])", {}},
        {R"("text")", {}},
        {R"({"a":{"path":"/x"})", {}},
        {"", {}},
        {"{\"a\":{\"path\":\"/x\xff\"}}", {}}, // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_places(c.text), c.places) << c.text;
}

TEST(PlacesFile, WrittenTextReadsBackTheSame) {
    SavePlaces places{{"0123", {"/a b/\xe2\x82\xac.txt", 5, 6}}, {"4567", {"/q\"uote", 0, 1}}};
    EXPECT_EQ(parse_places(places_json(places)), places);
}

class SavesTable : public ::testing::Test {
  protected:
    TempFolder m_folder;
    std::filesystem::path file() const { return m_folder.path() / "save-places.json"; }
};

TEST_F(SavesTable, LoadFillsTheTableAndWritesNothing) {
    // The text is deliberately not in the form places_json writes: "b" comes before "a" and
    // members are missing. Any rewrite during load would therefore change it.
    std::string text = R"({"b":{"path":"/b","at":1},"a":{"path":"/a","wrote":4}})";
    write_file(file(), text);
    Saves saves(SavesOptions{m_folder.path()});
    saves.load();
    EXPECT_EQ(saves.places(), (SavePlaces{{"a", {"/a", 4, 0}}, {"b", {"/b", 0, 1}}}));
    EXPECT_EQ(read_file(file()), text);
}

TEST_F(SavesTable, MissingOrDamagedFileLeavesTheTableEmpty) {
    for (std::string text : {"[1,2]", "{\"a\":", "null"}) {
        write_file(file(), text);
        Saves saves(SavesOptions{m_folder.path()});
        saves.load();
        EXPECT_TRUE(saves.places().empty()) << text;
    }
    std::filesystem::remove(file());
    Saves missing(SavesOptions{m_folder.path()});
    missing.load();
    EXPECT_TRUE(missing.places().empty());
    // Without a data folder there is nowhere to persist, yet the table has to keep working in
    // memory.
    Saves unknown_folder(SavesOptions{std::nullopt});
    unknown_folder.load();
    unknown_folder.add("a", {"/a", 0, 1});
    EXPECT_EQ(unknown_folder.places().size(), 1u);
}

TEST_F(SavesTable, PersistCreatesTheFolderAndReplacesTheFileWhole) {
    // Neither of the two folder levels exists, so the first add has to create both.
    auto folder = m_folder.path() / "deep" / "dev.quillory.desktop";
    Saves saves(SavesOptions{folder});
    saves.add("b", {"/b", 0, 2});
    saves.add("a", {"/a", 0, 1});
    saves.record_write("b", 99);
    // An unknown id must not be added to the table by recording a write for it, as the expected
    // text shows.
    saves.record_write("gone", 5); // persists all the same
    EXPECT_EQ(read_file(folder / "save-places.json"),
              R"({"a":{"at":1,"path":"/a","wrote":0},"b":{"at":2,"path":"/b","wrote":99}})");
    // Only the file itself is left behind: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(SavesTable, MoreThan300PlacesAreTrimmedAtTheNextPersistOldestFirst) {
    auto places = nlohmann::json::object();
    // The times fall as i rises, from 1000 for id0 to 696 for id304. Adding "new" makes 306
    // places, so the six oldest go: id299 to id304, with times 701 down to 696. id298, at 702, is
    // the oldest one left.
    for (int i = 0; i < 305; ++i)
        places["id" + std::to_string(i)] = {{"path", "/p"}, {"at", 1000 - i}};
    auto text = places.dump();
    write_file(file(), text);
    Saves saves(SavesOptions{m_folder.path()});
    saves.load();
    EXPECT_EQ(saves.places().size(), 305u); // nothing trimmed at load
    EXPECT_EQ(read_file(file()), text);
    saves.add("new", {"/n", 0, 5000});
    auto kept = parse_places(read_file(file()));
    EXPECT_EQ(kept.size(), 300u);
    // Trimming has to reach the table in memory too, or it would differ from the file until the
    // next load.
    EXPECT_EQ(saves.places(), kept);
    for (int i = 299; i < 305; ++i)
        EXPECT_FALSE(kept.contains("id" + std::to_string(i))) << i;
    EXPECT_TRUE(kept.contains("id298"));
    EXPECT_TRUE(kept.contains("new"));
}

TEST_F(SavesTable, AFileThatCannotBeWrittenLeavesTheTableCurrent) {
    // An ordinary file stands where the data folder should be, so neither the folder nor the table
    // file can be created. The calls still have to update the table in memory.
    auto blocked = m_folder.path() / "not-a-folder";
    write_file(blocked, "x");
    Saves saves(SavesOptions{blocked});
    saves.add("a", {"/a", 0, 1});
    saves.record_write("a", 3);
    EXPECT_EQ(saves.places(), (SavePlaces{{"a", {"/a", 3, 1}}}));
    EXPECT_EQ(read_file(blocked), "x");
}
