#pragma once

// Unicode Normalization Form C (UAX #15).

#include <string>
#include <string_view>

namespace quillory::url {

std::u32string to_nfc(std::u32string_view text);

} // namespace quillory::url
