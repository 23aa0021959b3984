// Web messages of the page bridge on WebView2 come from whatever document the view shows: reading one
// must never crash, a call must name the call it answers, and what it reads must be text the registry
// can write back out.

#include "base/json_writer.h"
#include "platform/win32/web_message.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto message = quillory::platform::win32::parse_web_message(input);
    if (message.call) {
        if (!message.address)
            std::abort();
        quillory::base::write_json(message.call->args);
    }
    if (message.address)
        quillory::platform::win32::bridge_answer(*message.address, quillory::base::Error{"x"});
    return 0;
}
