#include "base/random_id.h"

#include "base/random_bytes.h"

namespace quillory_lib::base {

Result<std::string> random_id() {
    unsigned char bytes[16];
    TRY(fill_random(bytes));
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (unsigned char byte : bytes) {
        id.push_back(hex[byte >> 4]);
        id.push_back(hex[byte & 15]);
    }
    return id;
}

} // namespace quillory_lib::base
