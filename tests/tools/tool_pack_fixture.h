#pragma once

// A tool kit test bench: a fresh home and data folder, a real gzipped tar pack of a small kit split into
// twelve pieces, a loopback server of its own (pack_server.py) serving them, and Quillory apps with the
// tool kit installed on the headless platform.

#include "base/process.h"
#include "support/running_app.h"
#include "support/temp_folder.h"
#include "tools/tools_options.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::test_support {

class ToolPackTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds a kit with tar and gzip and serves it as twelve pieces; options() expect it.
    void serve_kit_pack();
    // Serves the pack that the demonstration script builds from this machine's programs.
    void serve_demonstration_pack();
    // Serves these bytes as the pack, split into twelve pieces; options() expect them.
    void serve_pack(const std::string& pack);
    std::filesystem::path piece_path(int number) const;
    // "slow SECONDS" (per KiB), "chunked" or "stall" for that piece.
    void set_piece_mode(int number, const std::string& mode);

    // A program at bin/NAME that runs the script with /bin/sh.
    std::filesystem::path stand_in(const std::string& name, const std::string& script);
    // A curl or tar that logs its arguments, one a line, to NAME.log and runs the real one.
    std::filesystem::path logging_stand_in(const std::string& name);
    std::vector<std::string> log_lines(const std::string& name) const;
    // The piece paths the server was asked for, in order.
    std::vector<std::string> requests() const;
    // The paths of the slow pieces whose last bytes the server went on to send, in order.
    std::vector<std::string> ended_slow_pieces() const;
    void wait_for_request(const std::string& path);

    // Fixed programs of the machine, no sw_vers, the test server and the served pack.
    tools::ToolsOptions& options() { return m_options; }
    // A new app with the tool kit installed and running; the one before it is stopped.
    RunningApp& start_app();
    RunningApp& app() { return *m_running; }
    // Closes the window of the running app and answers its exit code.
    int stop_app();

    nlohmann::json call(const std::string& op);
    std::string call_error(const std::string& op);
    // Every window.quilloryTool argument so far, in order.
    std::vector<nlohmann::json> reports();
    // Waits for the first report that fits and answers it; null, and a failure, if none came.
    nlohmann::json wait_for_report(const std::function<bool(const nlohmann::json&)>& fits);
    // Waits for a report with an "error" member and answers it.
    nlohmann::json wait_for_end_report();

    std::filesystem::path tools_folder() const { return m_data / "dev.quillory.desktop" / "tools"; }
    // Writes the three kit programs (and a marker file) into the folder.
    static void write_kit(const std::filesystem::path& folder);

    std::uint64_t pack_size() const { return m_options.pack_size; }

  private:
    TempFolder m_temp{"tool-pack"}; // first: it goes last, after the server and the apps
    const std::filesystem::path m_root = m_temp.path();
    std::filesystem::path m_data;
    std::filesystem::path m_pieces;
    std::optional<base::Process> m_server;
    tools::ToolsOptions m_options;
    std::unique_ptr<RunningApp> m_running;
};

} // namespace quillory::test_support
