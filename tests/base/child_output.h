#pragma once

// Reading what a child writes on its standard output, through the descriptor its Process holds.

#include <string>
#include <unistd.h>

namespace quillory::test_support {

// Up to the end of the output.
inline std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (int got; (got = static_cast<int>(::read(fd, buffer, sizeof buffer))) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Up to the next line break, without it.
inline std::string read_line(int fd) {
    std::string line;
    char next;
    while (::read(fd, &next, 1) == 1 && next != '\n')
        line += next;
    return line;
}

} // namespace quillory::test_support
