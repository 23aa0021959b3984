/*
 * Decides which code points may not appear in a host. The domain test builds on the host test, so
 * a domain refuses everything an opaque host does.
 */
#include "url/url_code_points.h"

namespace quillory::url::url_code_points {

bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// DEL is named on its own because the C0 test stops at 0x1F.
bool is_forbidden_domain_code_point(char32_t c) {
    return is_forbidden_host_code_point(c) || is_c0_control(c) || c == '%' || c == 0x7F;
}

} // namespace quillory::url::url_code_points
