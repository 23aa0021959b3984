#pragma once

// Reading a table the system fills in whole, such as its TCP table: the caller asks for its size, then
// reads it into a buffer of that size, and on a busy machine the table may have grown in between.
// Windows then answers ERROR_INSUFFICIENT_BUFFER with the new size; Wine, which retries a few times
// itself, answers ERROR_OUTOFMEMORY once the table has grown under each of its tries. Both are asked
// again, within a bound, with room to spare; any other answer is the system's error.

#include "base/result.h"

#include <functional>
#include <vector>

namespace quillory::base {

// Reads into the buffer (none on the first call) of *size bytes, setting *size to what the table
// needs; answers the system's status code.
using SystemTableRead = std::function<unsigned long(void* buffer, unsigned long* size)>;

// How many reads a table that keeps changing is given.
inline constexpr int system_table_reads = 16;

Result<std::vector<char>> read_system_table(const SystemTableRead& read);

} // namespace quillory::base
