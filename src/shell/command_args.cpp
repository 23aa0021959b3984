/*
 * Checks a call's JSON arguments against the command's table and keeps the accepted values for the
 * command body. decode walks the table, asks type_mismatch about each value and stops at the first
 * failure with a text for the page. The accessors then read by key and rely on that check, so a
 * body must use the keys and types its table declares.
 */
#include "shell/command_args.h"

#include "base/json_writer.h"

#include <limits>

namespace quillory::shell {

namespace {

using config::ArgType;

// How a received value is named in a mismatch, with its text where that helps the reader.
std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "boolean `" + base::write_json(value) + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + base::write_json(value) + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + base::write_json(value) + "`";
    case nlohmann::json::value_t::string:
        return "string " + base::write_json(value);
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

// For the wrong kind of value: a boolean where text is wanted gives "invalid type: boolean `true`,
// expected a string".
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::optional<std::string> unsigned_mismatch(const nlohmann::json& value, std::uint64_t maximum,
                                             std::string_view expected) {
    if (!value.is_number_integer())
        return invalid_type(value, expected);
    // The parser stores -1 as signed and 70000 as unsigned, so each is read in its own form. The
    // sign is tested before the cast, which would otherwise turn -1 into the largest 64-bit
    // number. For u16, 70000 exceeds 65535 and gives "invalid value: integer `70000`, expected
    // u16".
    bool in_range = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= maximum
                        : value.get<std::int64_t>() >= 0 &&
                              static_cast<std::uint64_t>(value.get<std::int64_t>()) <= maximum;
    if (!in_range)
        return "invalid value: " + describe(value) + ", expected " + std::string(expected);
    return std::nullopt;
}

} // namespace

std::optional<std::string> type_mismatch(const nlohmann::json& value, ArgType type) {
    switch (type) {
    case ArgType::Text:
        return value.is_string() ? std::nullopt : std::optional(invalid_type(value, "a string"));
    case ArgType::OptionalText:
        return value.is_string() || value.is_null() ? std::nullopt
                                                    : std::optional(invalid_type(value, "a string"));
    case ArgType::Boolean:
        return value.is_boolean() ? std::nullopt : std::optional(invalid_type(value, "a boolean"));
    case ArgType::Unsigned64:
        return unsigned_mismatch(value, std::numeric_limits<std::uint64_t>::max(), "u64");
    case ArgType::Unsigned16:
        return unsigned_mismatch(value, std::numeric_limits<std::uint16_t>::max(), "u16");
    case ArgType::JsonArray:
        return value.is_array() ? std::nullopt : std::optional(invalid_type(value, "a sequence"));
    case ArgType::TextList:
        if (!value.is_array())
            return invalid_type(value, "a sequence");
        // The first element that is not text decides, and the message describes that element, not
        // the list: ["a", 5] reports integer `5`. An empty list passes.
        for (const auto& element : value) {
            if (!element.is_string())
                return invalid_type(element, "a string");
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Only keys in the table are copied, so extra arguments are dropped without an error. A command
// "c" that lacks its text "k" answers "invalid args `k` for command `c`: command c missing
// required key k".
base::Result<CommandArgs> CommandArgs::decode(const config::CommandSpec& command, nlohmann::json args) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& arg : command.args) {
        std::string key(arg.key);
        auto error = [&](const std::string& detail) {
            return base::Error{"invalid args `" + key + "` for command `" + std::string(command.name) +
                               "`: " + detail};
        };
        auto found = args.is_object() ? args.find(key) : args.end();
        // Arguments that are not an object count as having no keys, so they pass when the table is
        // empty or holds only optional texts.
        if (!args.is_object() || found == args.end()) {
            if (arg.type == ArgType::OptionalText) {
                // Stored as null so that at() finds the key; a missing optional text and an
                // explicit null then look the same to the body.
                values[key] = nullptr;
                continue;
            }
            return error("command " + std::string(command.name) + " missing required key " + key);
        }
        if (auto mismatch = type_mismatch(*found, arg.type))
            return error(*mismatch);
        // Moved only after the check, which needs the value for its message; the move leaves null
        // behind in args.
        values[key] = std::move(*found);
    }
    return CommandArgs(std::move(values));
}

// Throws when the key is not in the command's table.
const nlohmann::json& CommandArgs::at(std::string_view key) const {
    return m_values.at(std::string(key));
}

// The reference points into this object, so it and views made from it must not outlive the
// CommandArgs.
const std::string& CommandArgs::text(std::string_view key) const {
    return at(key).get_ref<const std::string&>();
}

bool CommandArgs::boolean(std::string_view key) const {
    return at(key).get<bool>();
}

std::uint64_t CommandArgs::unsigned64(std::string_view key) const {
    return at(key).get<std::uint64_t>();
}

// The conversion does not check the range; it relies on the key being declared Unsigned16. A 70000
// let through as Unsigned64 would read as 4464.
std::uint16_t CommandArgs::unsigned16(std::string_view key) const {
    return at(key).get<std::uint16_t>();
}

const nlohmann::json& CommandArgs::json_array(std::string_view key) const {
    return at(key);
}

std::vector<std::string> CommandArgs::text_list(std::string_view key) const {
    return at(key).get<std::vector<std::string>>();
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
    const auto& value = at(key);
    // Only null means absent; an empty text is still returned as a value.
    if (value.is_null())
        return std::nullopt;
    return value.get<std::string>();
}

} // namespace quillory::shell
