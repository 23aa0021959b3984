#pragma once

// Reading a browser's request head from a connection: the request line, then header lines skipped up
// to the blank line. The connection is a byte stream, so tests and fuzzers can feed bytes.

#include "base/byte_stream.h"
#include "base/result.h"

#include <cstddef>
#include <span>
#include <string>

namespace quillory::login {

// Bytes are read in chunks of this size.
inline constexpr std::size_t read_buffer_size = 8192;
// A request line and headers together never need more; a longer request is cut off there.
inline constexpr std::size_t request_read_budget = 16384;

// The request line, up to and including its line feed (or what came before the end of input, or the
// end of the budget). An error when the read fails or the line is not valid UTF-8. The header lines
// after it are read and dropped until a read of 2 bytes or fewer (the blank line, or the end).
base::Result<std::string> read_request_line(base::ByteStream& source);

} // namespace quillory::login
