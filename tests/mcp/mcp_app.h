#pragma once

// The assistant bridge installed in an app on the headless platform, its server started on a port the
// system chose, and the page's side of tool calls: the calls the window was handed, and replies.

#include "mcp/install.h"
#include "support/running_app.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory::mcp::test {

inline nlohmann::json sample_tools() {
    return nlohmann::json::parse(R"([
        {"name":"get_state","description":"Reads a bench","inputSchema":{"type":"object"}},
        {"name":"echo","description":"Says it back","inputSchema":{"type":"object","properties":{"text":{"type":"string"}}},
         "icons":[{"src":"https://elsewhere.example/icon.png"}]},
        "not an object"
    ])");
}

class McpApp {
  public:
    explicit McpApp(McpOptions options = {}, nlohmann::json tools = sample_tools()) {
        install(m_running.app(), std::move(options));
        m_running.start();
        auto started = m_running.call("mcp_start", {{"tools", std::move(tools)}, {"port", 0}});
        EXPECT_TRUE(started.ok());
        if (started.ok())
            m_port = started->get<std::uint16_t>();
    }

    std::uint16_t port() const { return m_port; }
    test_support::RunningApp& running() { return m_running; }
    platform::headless::HeadlessPlatform& platform() { return m_running.platform(); }
    Mcp& mcp() { return m_running.app().state<Mcp>(); }

    // The tool call handed to the window as the index-th script (0 first); waits for it.
    nlohmann::json page_call(std::size_t index) {
        if (!platform().wait_for_scripts("main", index + 1))
            return nullptr;
        std::string script = platform().scripts("main")[index];
        const std::string prefix = "window.quilloryMcp&&window.quilloryMcp(";
        EXPECT_TRUE(script.starts_with(prefix) && script.ends_with(")")) << script;
        return nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1));
    }

    platform::Answer reply(std::uint64_t id, const std::string& text, bool is_error = false) {
        return m_running.call("mcp_reply", {{"id", id}, {"text", text}, {"isError", is_error}});
    }

  private:
    test_support::RunningApp m_running;
    std::uint16_t m_port = 0;
};

} // namespace quillory::mcp::test
