/*
 * Draws fresh random bytes for each id and hands a failed draw to the caller, so unfilled bytes
 * never become an id.
 */
#include "base/random_id.h"

#include "base/hex_text.h"
#include "base/random_bytes.h"

namespace quillory::base {

Result<std::string> random_id() {
    unsigned char bytes[16];
    TRY(fill_random(bytes));
    return lower_hex(bytes);
}

} // namespace quillory::base
