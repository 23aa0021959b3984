#pragma once

// The byte stream a loopback server's parsers read a request from and write the answer to: a socket
// in the program (SocketStream), memory in tests and fuzzers (MemoryStream).

#include "base/result.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace quillory::base {

class ByteStream {
  public:
    virtual ~ByteStream() = default;

    // Up to into.size() bytes, at least one unless the input has ended: 0 at the end of input. A read
    // that fails or times out is an error.
    virtual Result<std::size_t> read(std::span<char> into) = 0;

    // All of the bytes, or the error that stopped them part way.
    virtual Result<void> write_all(std::string_view bytes) = 0;
};

} // namespace quillory::base
