#pragma once

// The byte stream a connection is served over: a socket in the program, memory in tests and fuzzers.

#include <cstddef>
#include <string_view>

namespace quillory_lib::mcp {

class Stream {
  public:
    virtual ~Stream() = default;

    // Reads at most size bytes into data: the count read, 0 at end of input, -1 on an error or time-out.
    virtual long read(char* data, std::size_t size) = 0;

    // Writes all of data; false when the stream failed first.
    virtual bool write(std::string_view data) = 0;
};

} // namespace quillory_lib::mcp
