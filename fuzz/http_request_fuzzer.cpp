// Feeds bytes to the request head parser and the body reader as a client would send them, through the
// whole one-request exchange, with reads cut into pieces of a size the first byte chooses.

#include "base/memory_stream.h"
#include "mcp/http_exchange.h"
#include "mcp/request_body.h"
#include "mcp/request_head.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace quillory::mcp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The head scan resumed piece by piece must agree with one scan over everything.
    HeadScan whole = scan_request_head(input, 0, true);
    std::size_t checked = 0;
    for (std::size_t end = piece;; end += piece) {
        bool at_end = end >= input.size();
        HeadScan part = scan_request_head(input.substr(0, std::min(end, input.size())), checked, at_end);
        if (part.status != ScanStatus::NeedMore) {
            if (part.status != whole.status || part.used != whole.used)
                __builtin_trap();
            if (part.status == ScanStatus::Done)
                (void)parse_request_head(input.substr(0, part.used));
            break;
        }
        checked = part.checked;
    }
    (void)parse_chunk_size(input.substr(0, 64));

    // Small limits reach every limit of the reader quickly.
    ServerLimits limits;
    limits.head_budget = 4096;
    limits.chunk_line_budget = 64;
    limits.max_body = 65536;
    quillory::base::MemoryStream stream(std::string(input), piece);
    (void)serve_request(stream, limits, 8080, [](const nlohmann::json& body, const McpHeaders&) {
        return answer_messages(body, [](const nlohmann::json& message) -> std::optional<nlohmann::json> {
            if (message.is_object() && message.contains("id"))
                return message;
            return std::nullopt;
        });
    });
    return 0;
}
