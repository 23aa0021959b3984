#pragma once

// A running app with Clipping installed over a kit of the test's own, in a fresh home folder (HOME and
// XDG_DATA_HOME), acting as the page: it calls the clip commands and reads back what the engines relayed.

#include "clip/install.h"
#include "shell/page_callback.h"
#include "support/eventually.h"
#include "support/running_app.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <unistd.h>

namespace quillory::clip_test {

namespace fs = std::filesystem;

// A fresh home for one test, by its canonical path: the paths the program reports begin with it.
class TempHome {
  public:
    TempHome() : m_path(fs::canonical(m_folder.path())) {
        ::setenv("HOME", m_path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
    }

    const fs::path& path() const { return m_path; }
    fs::path kit_folder() const { return m_path / "data" / "dev.quillory.desktop" / "clipping"; }
    fs::path job_folder(const std::string& job) const {
        return m_path / "Library/Caches/Quillory/clipping" / job;
    }

  private:
    test_support::TempFolder m_folder{"clip"};
    fs::path m_path;
};

class ClipApp {
  public:
    // Without a kit of its own, the app runs the kit built into the program.
    ClipApp() = default;
    // The launcher's text becomes the kit's "clip.sh"; further files may be added before start().
    explicit ClipApp(std::string clip_sh) { add_kit_file("clip.sh", std::move(clip_sh)); }
    ClipApp(const ClipApp&) = delete;
    ClipApp& operator=(const ClipApp&) = delete;

    void add_kit_file(std::string name, std::string bytes) {
        m_kit_storage.push_back({std::move(name), std::move(bytes)});
        m_kit.push_back({m_kit_storage.back().first, m_kit_storage.back().second});
    }

    clip::ClipOptions& options() { return m_options; }

    void start() {
        if (!m_kit.empty())
            m_options.kit = m_kit;
        clip::install(m_running.app(), m_options);
        m_running.start();
    }

    platform::Answer call(std::string name, nlohmann::json args = nlohmann::json::object()) {
        return m_running.call(std::move(name), std::move(args));
    }

    platform::Answer run(const std::string& run, std::vector<std::string> args,
                         nlohmann::json input = nullptr) {
        return call("clip_run", {{"run", run}, {"args", std::move(args)}, {"input", std::move(input)}});
    }

    // Every window.quilloryClip payload so far, in order.
    std::vector<nlohmann::json> payloads() {
        std::vector<nlohmann::json> result;
        auto prefix = std::string(shell::hook_prefix(config::Hook::Clip));
        for (const auto& script : m_running.platform().scripts("main")) {
            if (script.rfind(prefix, 0) == 0)
                result.push_back(
                    nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1)));
        }
        return result;
    }

    // The "line" texts of one run, in order.
    std::vector<std::string> lines(const std::string& run) {
        std::vector<std::string> result;
        for (const auto& payload : payloads()) {
            if (payload["run"] == run && payload.contains("line"))
                result.push_back(payload["line"]);
        }
        return result;
    }

    std::size_t count(const nlohmann::json& payload) {
        auto all = payloads();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), payload));
    }

    // Waits until the payload has been delivered at least that many times; false on time-out.
    bool wait_for(const nlohmann::json& payload, std::size_t times = 1,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return test_support::eventually([&] { return count(payload) >= times; }, timeout);
    }

    static nlohmann::json line(const std::string& run, const std::string& text) {
        return {{"line", text}, {"run", run}};
    }
    static nlohmann::json done(const std::string& run) { return {{"done", true}, {"run", run}}; }

    test_support::RunningApp& running() { return m_running; }
    const TempHome& home() const { return m_home; }

  private:
    TempHome m_home;
    std::list<std::pair<std::string, std::string>> m_kit_storage;
    std::vector<clip::KitFile> m_kit;
    clip::ClipOptions m_options;
    test_support::RunningApp m_running; // last: stopped before the kit it runs goes
};

} // namespace quillory::clip_test
