// Writes what the page shares with the program as an ES module: the command table, the window
// operations, the hook names and the read-back chunk size. The build makes it from the same tables
// the program is compiled from, so the companion console cannot fall behind them.

#include "base/json_writer.h"
#include "config/commands.h"
#include "config/hooks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using namespace quillory;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when an argument type is added.
std::string_view type_name(config::ArgType type) {
    switch (type) {
    case config::ArgType::Text:
        return "text";
    case config::ArgType::Boolean:
        return "boolean";
    case config::ArgType::Unsigned64:
        return "unsigned64";
    case config::ArgType::Unsigned16:
        return "unsigned16";
    case config::ArgType::JsonArray:
        return "jsonArray";
    case config::ArgType::TextList:
        return "textList";
    case config::ArgType::OptionalText:
        return "optionalText";
    }
    // Reached only by a value outside the cases above, which would be exported with an empty type.
    return {};
}

nlohmann::json command_table() {
    auto table = nlohmann::json::array();
    for (const auto& command : config::commands()) {
        // Starting from an explicit array makes a command without arguments export [] rather than
        // null.
        auto args = nlohmann::json::array();
        for (const auto& arg : command.args)
            args.push_back({{"key", arg.key}, {"type", type_name(arg.type)}});
        table.push_back({{"name", command.name},
                         {"runs", command.runs == config::Runs::MainThread ? "main thread" : "task"},
                         {"args", std::move(args)}});
    }
    return table;
}

nlohmann::json hook_names() {
    auto names = nlohmann::json::array();
    for (auto hook : config::all_hooks)
        names.push_back(config::hook_name(hook));
    return names;
}

// Each table becomes one export statement holding a JSON literal, which JavaScript reads as it
// stands: a value of 4096 named "readChunkSize" would give "export const readChunkSize = 4096;".
std::string module_text() {
    auto line = [](std::string_view name, const nlohmann::json& value) {
        return "export const " + std::string(name) + " = " + base::write_json(value) + ";\n";
    };
    return "// Made by the build from config/; edit the tables there, not this file.\n" +
           line("commands", command_table()) +
           line("windowOperations",
                nlohmann::json::array({config::start_dragging, config::toggle_maximize})) +
           line("hooks", hook_names()) + line("readChunkSize", config::clip_read_chunk_size);
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means a wrong call, 1 a file that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.js\n", argv[0]);
        return 2;
    }
    // Binary mode keeps "\n" from turning into "\r\n" on Windows, so the module's line ends are
    // the same on each platform.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << module_text();
    // Closing before the check pushes out buffered text, so a disk that fills up at the last
    // moment still shows in the stream's state. A failed open shows there too.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
