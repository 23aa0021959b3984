#pragma once

// The clipping kit: the engine, its launcher, the caption font and the font's licence, carried inside
// the program and written to disk before every engine start.

#include "base/result.h"

#include <filesystem>
#include <span>
#include <string_view>

namespace quillory::clip {

struct KitFile {
    std::string_view name;
    std::string_view bytes;
};

// The four files built into the program: "engine.py", "clip.sh", "Inter-Bold.ttf", "OFL-Inter.txt".
std::span<const KitFile> embedded_kit();

// Creates the folder, then writes each file whose bytes on disk differ from the carried ones (or that
// cannot be read); a file that already matches is left untouched. Fails with the system's text.
base::Result<void> write_kit(const std::filesystem::path& folder, std::span<const KitFile> files);

} // namespace quillory::clip
