// "save-places.json" may be damaged or edited by hand: reading it must never crash, and what it reads
// must write back to text that reads as the same places (so a persist never changes a loaded table).

#include "saves/places_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::saves;
    auto places = parse_places(std::string_view(reinterpret_cast<const char*>(data), size));
    auto text = places_json(places);
    if (parse_places(text) != places || places_json(parse_places(text)) != text)
        std::abort();
    return 0;
}
