// Calls of the page bridge come from any frame that can make a request: reading one must never crash,
// and what it reads must be text the registry can write back out.

#include "base/json_writer.h"
#include "platform/gtk/page_bridge.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto message = quillory::platform::gtk::parse_bridge_call("https://app.example", input))
        quillory::base::write_json(message->args);
    return 0;
}
