#pragma once

// Writing a file's whole content to its save place, in one or more chunks. Chunks go to the temporary
// file ".NAME.quillory-part" beside the target; the last one flushes it to disk and renames it over the
// target, then flushes the folder, so after a crash the target holds its old or its new content and
// never a part of one. The chunks of one file must come one after another: two writes to the same
// place at once share one temporary file.

#include "saves/saves.h"

#include "base/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillory::saves {

struct SaveChunk {
    std::string id;
    std::string_view data; // Base64
    bool first = false;
    bool last = false;
    // An automatic save: its first chunk is refused when the target changed since the last completed write.
    bool automatic = false;
};

// Any thread. Errors are the page's texts: "gone", "changed", "bad data", "the file is too large", or
// the system's own text.
base::Result<void> save_write(Saves& saves, const SaveChunk& chunk);

// Where the chunks for that target collect.
std::filesystem::path temporary_path(const std::filesystem::path& target);

} // namespace quillory::saves
