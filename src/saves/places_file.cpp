/*
 * Turns the table of save places into JSON text and back, with paths carried as UTF-8 text.
 * Reading checks each member by itself, so one unusable entry costs only that entry.
 */
#include "saves/places_file.h"

#include "base/json_writer.h"
#include "base/paths.h"
#include "base/utf8.h"

#include <nlohmann/json.hpp>

namespace quillory::saves {

namespace {

// A missing member, a text, -5 and 1.5 all give 0, because the parser stores only non-negative
// whole numbers as unsigned.
std::uint64_t unsigned_member(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_number_unsigned())
        return 0;
    return found->get<std::uint64_t>();
}

} // namespace

std::string places_json(const SavePlaces& places) {
    auto object = nlohmann::json::object();
    for (const auto& [id, place] : places)
        object[id] = {{"at", place.at},
                      {"path", base::utf8_lossy(base::path_to_utf8(place.path))},
                      {"wrote", place.wrote}};
    return base::write_json(object);
}

SavePlaces parse_places(std::string_view text) {
    // Parsing into nlohmann's map keeps the last of repeated member names.
    auto value = nlohmann::json::parse(text, nullptr, false);
    SavePlaces places;
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object and so leaves here too.
    if (!value.is_object())
        return places;
    for (const auto& [id, member] : value.items()) {
        if (!member.is_object())
            continue;
        auto path = member.find("path");
        if (path == member.end() || !path->is_string())
            continue;
        places[id] = SavePlace{base::path_from_utf8(path->get<std::string>()),
                               unsigned_member(member, "wrote"), unsigned_member(member, "at")};
    }
    return places;
}

} // namespace quillory::saves
