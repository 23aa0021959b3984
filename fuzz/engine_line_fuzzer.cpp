// The page's engine command lines: the check must never crash, and a line it lets through may name
// files only as "--src" followed by the chosen video or the job's upload (a display name aside), and
// outputs only as the two named destinations. Input: words separated by NUL bytes, the first one the run id.

#include "clip/engine_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("HOME", "/home/fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    for (std::size_t start = 0;;) {
        auto end = text.find('\0', start);
        words.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string run = words.front();
    words.erase(words.begin());

    auto line = quillory::clip::engine_line(run, words, [](std::string_view id) {
        return id == "p" ? std::optional<std::filesystem::path>("/videos/picked.mp4") : std::nullopt;
    });
    if (!line)
        return 0;
    const auto& out = *line;
    if (out.empty() || out.front() != words.front())
        std::abort();
    for (std::size_t i = 1; i < out.size(); ++i) {
        bool after_src = out[i - 1] == "--src";
        if (out[i - 1] == "--name")
            continue; // a display name may look like anything short of an option
        if (after_src != (!out[i].empty() && out[i].front() == '/'))
            std::abort();
        if (after_src && out[i] != "/videos/picked.mp4" &&
            out[i] != "/home/fuzz/Library/Caches/Quillory/clipping/" + out[1] + "/upload.mp4")
            std::abort();
        if (out[i - 1] == "--out" && out[i] != "canvas" && out[i] != "auto")
            std::abort();
    }
    return 0;
}
