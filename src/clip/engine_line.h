#pragma once

// The check of an engine command line asked for by the page. Only known steps, identifiers and the
// options below pass, so the page can never hand the engine a file path or an output folder of its
// own: "--src" is made here from an upload ("--sent") or a chosen video ("--pick").

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::clip {

// The most words the page may send for one engine step.
inline constexpr std::size_t max_engine_words = 60;

using PickLookup = std::function<std::optional<std::filesystem::path>(std::string_view pick_id)>;

// The command line to start the engine with, or the page's error text.
base::Result<std::vector<std::string>> engine_line(std::string_view run, const std::vector<std::string>& args,
                                                   const PickLookup& find_pick);

} // namespace quillory::clip
