// An engine's output as the job thread relays it: never a crash, every line handed over is valid
// UTF-8 without a line feed, and the lines are the output itself, cut at line feeds in order.

#include "base/utf8.h"
#include "clip/line_relay.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A memory file rather than a pipe: it takes input of any length without a reader on the other side.
    int fd = memfd_create("engine-output", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    std::string_view output(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    quillory::clip::relay_lines(fd, [&](std::string_view line) {
        if (line.find('\n') != std::string_view::npos || !quillory::base::is_valid_utf8(line))
            std::abort();
        if (output.substr(position, line.size()) != line)
            std::abort();
        position += line.size();
        if (output.substr(position, 2) == "\r\n")
            position += 2;
        else if (output.substr(position, 1) == "\n")
            position += 1;
        else if (position != output.size())
            std::abort(); // only the last line may end without a line feed
    });
    ::close(fd);
    return 0;
}
