#pragma once

// The arguments of one call, decoded and checked against the command's table before its body runs, so
// a body reads them without further checks.

#include "base/result.h"
#include "config/commands.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory::shell {

class CommandArgs {
  public:
    // Checks every argument in table order; the first failure gives the page's error text. Takes the
    // values over rather than copying them: a text may be a chunk of several MiB.
    static base::Result<CommandArgs> decode(const config::CommandSpec& command, nlohmann::json args);

    const std::string& text(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::uint64_t unsigned64(std::string_view key) const;
    std::uint16_t unsigned16(std::string_view key) const;
    const nlohmann::json& json_array(std::string_view key) const;
    std::vector<std::string> text_list(std::string_view key) const;
    std::optional<std::string> optional_text(std::string_view key) const;

  private:
    explicit CommandArgs(nlohmann::json values) : m_values(std::move(values)) {}

    const nlohmann::json& at(std::string_view key) const;

    nlohmann::json m_values;
};

// The decoder's description of why a value is not of the wanted type, or nothing when it is.
std::optional<std::string> type_mismatch(const nlohmann::json& value, config::ArgType type);

} // namespace quillory::shell
