// What a browser (or anything else on the machine) sends to the sign-in listener: reading and judging
// it must never crash, a result must have the exact form the page expects, and the answer's length
// header must match its page.

#include "base/memory_stream.h"
#include "login/login_request.h"
#include "login/request_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool well_formed(const quillory::login::LoginResult& result) {
    using Kind = quillory::login::LoginResult::Kind;
    const auto& value = result.value;
    if (result.kind == Kind::Ticket)
        return value.size() == 64 && std::all_of(value.begin(), value.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
               });
    return !value.empty() && value.size() <= 20 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Reads of a size that varies with the input, as a socket would hand them over.
    quillory::base::MemoryStream source(std::string(reinterpret_cast<const char*>(data), size),
                                        1 + size % 700);
    auto line = quillory::login::read_request_line(source);
    if (!line)
        return 0;
    if (line->size() > quillory::login::request_read_budget)
        std::abort();
    auto result = quillory::login::judge_request_line(*line);
    if (result && !well_formed(*result))
        std::abort();
    const std::string response = quillory::login::login_response(result);
    const std::size_t body = response.find("\r\n\r\n") + 4;
    const std::string length_header = "Content-Length: " + std::to_string(response.size() - body) + "\r\n";
    if (response.find(length_header) == std::string::npos)
        std::abort();
    return 0;
}
