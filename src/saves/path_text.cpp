#include "saves/path_text.h"

#include "base/paths.h"
#include "base/utf8.h"

namespace quillory::saves {

std::string file_name_text(const std::filesystem::path& path) {
    // std::filesystem gives "" as the name of "/a/b/"; the component before the slash is meant.
    std::filesystem::path last;
    for (const auto& component : path.relative_path()) {
        if (!component.empty() && component != ".")
            last = component;
    }
    if (last.empty() || last == "..")
        return {};
    return base::utf8_lossy(base::path_to_utf8(last));
}

} // namespace quillory::saves
