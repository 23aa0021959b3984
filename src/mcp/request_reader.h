#pragma once

// Reads one request from a stream: the head through the read buffer within its budget, then the body,
// counted or chunked, within the body limit. Holds the bytes read past the head for the body.

#include "base/byte_stream.h"
#include "mcp/request_head.h"
#include "mcp/server_limits.h"

#include <optional>
#include <string>

namespace quillory::mcp {

struct RequestBody {
    enum class Outcome {
        Read,     // bytes holds the body
        TooLarge, // answer 413
        Close,    // close without a response
    };
    Outcome outcome;
    std::string bytes = {};
};

class RequestReader {
  public:
    RequestReader(base::ByteStream& stream, const ServerLimits& limits)
        : m_stream(stream), m_limits(limits) {}

    // Nothing when the connection is to be closed without a response.
    std::optional<RequestHead> read_head();

    // After read_head. Writes "100 Continue" first when the client asked for it.
    RequestBody read_body(const RequestHead& head);

  private:
    // One read of at most size bytes appended to the buffer: its count, 0 at the end.
    base::Result<std::size_t> fill(std::size_t size);
    std::string_view buffered() const { return std::string_view(m_buffer).substr(m_start); }
    void consume(std::size_t count);
    // Exactly count bytes appended to out; an error on a short read.
    base::Result<void> read_exact(std::size_t count, std::string& out);
    RequestBody read_chunked();
    RequestBody read_counted(const RequestHead& head);

    base::ByteStream& m_stream;
    const ServerLimits& m_limits;
    std::string m_buffer;
    std::size_t m_start = 0;
};

} // namespace quillory::mcp
