// Runs the assistant bridge on the headless platform for outside clients (the official SDK client,
// the Inspector, the conformance suite and the benchmark). The page's side answers every tool call
// at once: with the text that an answers file gives for the tool, or with the tool's name and its
// arguments' JSON.
//
// quillory_mcp_test_host TOOLS.json [ANSWERS.json]
// prints the server's port on its own line, then serves until standard input closes.

#include "base/json_writer.h"
#include "mcp/install.h"
#include "support/running_app.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

using namespace quillory;

namespace {

nlohmann::json read_json(const char* path) {
    std::ifstream file(path);
    return nlohmann::json::parse(file);
}

// Answers the calls the window was handed, in order, until told to stop.
void answer_calls(test_support::RunningApp& running, const nlohmann::json& answers,
                  const std::atomic<bool>& stop) {
    const std::string prefix = "window.quilloryMcp&&window.quilloryMcp(";
    std::size_t answered = 0;
    while (!stop) {
        if (!running.platform().wait_for_scripts("main", answered + 1, std::chrono::milliseconds(100)))
            continue;
        std::vector<std::string> scripts = running.platform().scripts("main");
        for (; answered < scripts.size(); ++answered) {
            const std::string& script = scripts[answered];
            nlohmann::json call =
                nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1));
            std::string name = call["name"];
            std::string text = name + " " + base::write_json(call["args"]);
            bool is_error = false;
            if (answers.contains(name)) {
                text = answers[name].value("text", text);
                is_error = answers[name].value("isError", false);
            }
            running.platform().call("mcp_reply", {{"id", call["id"]}, {"text", text}, {"isError", is_error}});
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quillory_mcp_test_host TOOLS.json [ANSWERS.json]\n";
        return 2;
    }
    nlohmann::json tools = read_json(argv[1]);
    nlohmann::json answers = argc > 2 ? read_json(argv[2]) : nlohmann::json::object();

    test_support::RunningApp running;
#ifdef _WIN32
    // Under Wine the clients are Linux programs, and Wine names no owner for their sockets.
    mcp::McpOptions options;
    options.admits_peer = [](const base::Socket&) { return true; };
    mcp::install(running.app(), std::move(options));
#else
    mcp::install(running.app());
#endif
    running.start();
    auto port = running.call("mcp_start", {{"tools", tools}, {"port", 0}});
    if (!port) {
        std::cerr << port.error().text << "\n";
        return 1;
    }
    std::cout << port->get<int>() << std::endl;

    std::atomic<bool> stop{false};
    std::thread page([&] { answer_calls(running, answers, stop); });
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    stop = true;
    page.join();
    return running.stop();
}
