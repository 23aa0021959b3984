#pragma once

// The contextual rules for ZERO WIDTH NON-JOINER and ZERO WIDTH JOINER (RFC 5892, appendix A.1 and
// A.2): either may follow a virama; a non-joiner may also stand between letters that join towards it.

#include <string_view>

namespace quillory::url::idna {

bool satisfies_joiner_rules(std::u32string_view label);

} // namespace quillory::url::idna
