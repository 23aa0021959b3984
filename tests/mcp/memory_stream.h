#pragma once

// A stream over bytes in memory, for the request and response rules without sockets. Reads come in
// pieces of at most `piece` bytes; every write is kept separately.

#include "mcp/stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quillory_lib::mcp::test {

class MemoryStream final : public Stream {
  public:
    explicit MemoryStream(std::string input, std::size_t piece = 1 << 20)
        : m_input(std::move(input)), m_piece(piece) {}

    long read(char* data, std::size_t size) override {
        std::size_t count = std::min({size, m_piece, m_input.size() - m_offset});
        std::memcpy(data, m_input.data() + m_offset, count);
        m_offset += count;
        return static_cast<long>(count);
    }
    bool write(std::string_view data) override {
        m_writes.emplace_back(data);
        return true;
    }

    std::size_t consumed() const { return m_offset; }
    const std::vector<std::string>& writes() const { return m_writes; }
    std::string output() const {
        std::string all;
        for (const std::string& write : m_writes)
            all += write;
        return all;
    }

  private:
    std::string m_input;
    std::size_t m_piece;
    std::size_t m_offset = 0;
    std::vector<std::string> m_writes;
};

} // namespace quillory_lib::mcp::test
