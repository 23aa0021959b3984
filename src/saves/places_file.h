#pragma once

// "save-places.json": one compact JSON object whose members are the save ids in byte order, each an
// object {"at", "path", "wrote"}. Reading is lenient, since the file may be damaged or hand-edited:
// anything unusable yields fewer places, never an error.

#include "saves/save_place.h"

#include <string>
#include <string_view>

namespace quillory::saves {

inline constexpr std::string_view places_file_name = "save-places.json";

std::string places_json(const SavePlaces& places);

// The places of the file's text: empty unless it is a JSON object; members whose value is not an
// object with a text `path` are skipped; `at` and `wrote` read as 0 unless non-negative integers. When
// a member name repeats, the last one counts.
SavePlaces parse_places(std::string_view text);

} // namespace quillory::saves
