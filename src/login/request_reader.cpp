#include "login/request_reader.h"

#include "base/utf8.h"

#include <algorithm>
#include <array>

namespace quillory::login {

namespace {

// Lines from a source through one buffer, never more than the budget from the source in all.
class LineReader {
  public:
    explicit LineReader(base::ByteStream& source) : m_source(source) {}

    // A line with its line feed, or the rest before the end; empty at the end. Fails like the read.
    base::Result<std::string> read_line() {
        std::string line;
        while (true) {
            if (m_start == m_end && TRY(fill()) == 0)
                return line;
            const auto begin = m_buffer.begin() + m_start, end = m_buffer.begin() + m_end;
            const auto feed = std::find(begin, end, '\n');
            const auto stop = feed == end ? end : feed + 1;
            line.append(begin, stop);
            m_start += static_cast<std::size_t>(stop - begin);
            if (feed != end)
                return line;
        }
    }

  private:
    base::Result<std::size_t> fill() {
        const std::size_t room = std::min(m_buffer.size(), request_read_budget - m_taken);
        if (room == 0)
            return std::size_t{0};
        const std::size_t count = TRY(m_source.read(std::span<char>(m_buffer.data(), room)));
        m_taken += count;
        m_start = 0;
        m_end = count;
        return count;
    }

    base::ByteStream& m_source;
    std::array<char, read_buffer_size> m_buffer{};
    std::size_t m_start = 0, m_end = 0;
    std::size_t m_taken = 0;
};

// "\r\n" or "\n" ends the head; so does an empty read at the end of input.
constexpr std::size_t longest_head_end = 2;

} // namespace

base::Result<std::string> read_request_line(base::ByteStream& source) {
    LineReader reader(source);
    std::string request_line = TRY(reader.read_line());
    if (!base::is_valid_utf8(request_line))
        return base::Error{"the request line is not UTF-8"};
    while (true) {
        auto header = reader.read_line();
        if (!header || header->size() <= longest_head_end || !base::is_valid_utf8(*header))
            break;
    }
    return request_line;
}

} // namespace quillory::login
