#pragma once

// The bidi rule for labels (RFC 5893, section 2), which keeps a right-to-left label from reading
// differently once it is displayed beside others.

#include <span>
#include <string>
#include <string_view>

namespace quillory::url::idna {

// A name with any right-to-left character (bidi class R, AL or AN) anywhere; every label of it must then
// satisfy the rule.
bool is_bidi_domain(std::span<const std::u32string> labels);
bool satisfies_bidi_rule(std::u32string_view label);

} // namespace quillory::url::idna
