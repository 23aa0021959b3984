#include "tools/pack_download.h"

#include "base/os_error.h"
#include "base/process.h"
#include "tools/kit_check.h"
#include "tools/kit_install.h"
#include "tools/pack_file.h"
#include "tools/reports.h"
#include "tools/sha256_stream.h"
#include "tools/tools.h"

#include <chrono>
#include <cstdio>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace quillory_lib::tools {

namespace {

constexpr int piece_count = 12;
// curl refuses larger pieces, and each piece is held in memory whole.
constexpr std::uint64_t largest_piece = 26214400;
constexpr auto poll_interval = std::chrono::milliseconds(200);

// The error of a stopped download until the end report turns it into "".
constexpr const char* stopped_text = "stopped";
constexpr const char* connection_text = "the download stopped. Check your internet connection and try again";
constexpr const char* damaged_text = "the download was damaged. Try again";
constexpr const char* unpack_text =
    "the tool could not be unpacked. Check that there is free space on this Mac";

std::string piece_name(int number) {
    char number_text[16];
    std::snprintf(number_text, sizeof number_text, "-%02d", number);
    return std::string(tool_kit_name) + number_text;
}

bool exited_cleanly(int wait_status) {
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

class PackDownload {
  public:
    PackDownload(App& app, Tools& tools, const ToolsOptions& options, const fs::path& tools_folder)
        : m_app(app), m_tools(tools), m_options(options), m_tools_folder(tools_folder),
          m_download_folder(tools_folder / "downloading") {}

    const fs::path& download_folder() const { return m_download_folder; }

    // Everything from fetching the first piece to installing the kit.
    base::Result<void> run() {
        const std::string base_url = m_options.frontend_origin + "/download/tools/";
        std::error_code error;
        fs::remove_all(m_download_folder, error);
        fs::create_directories(m_download_folder, error);
        if (error)
            return base::os_error(error.value());
        auto pack = PackFile::create(pack_path());
        if (!pack)
            return pack.error();

        Sha256Stream digest;
        std::uint64_t fetched = 0;
        for (int number = 0; number < piece_count; ++number) {
            if (auto fetch = fetch_piece(base_url + piece_name(number), fetched); !fetch)
                return fetch;
            auto bytes = read_whole_file(piece_path());
            if (!bytes)
                return bytes.error();
            digest.update(*bytes);
            if (auto appended = pack->append(*bytes); !appended)
                return appended;
            fetched += bytes->size();
            report_progress(fetched);
        }
        if (auto synced = pack->sync(); !synced)
            return synced;
        if (digest.finish_hex() != m_options.pack_sha256 || fetched != m_options.pack_size)
            return base::Error{damaged_text};

        if (auto unpacked = unpack(); !unpacked)
            return unpacked;
        if (m_tools.stop_requested())
            return base::Error{stopped_text};
        return install_kit(unpack_folder(), m_tools_folder);
    }

  private:
    fs::path pack_path() const { return m_download_folder / "pack.tgz"; }
    fs::path piece_path() const { return m_download_folder / "piece"; }
    fs::path unpack_folder() const { return m_download_folder / "open"; }

    void report_progress(std::uint64_t got) {
        m_app.raise(Hook::Tool, progress_report(got, m_options.pack_size));
    }

    base::Result<void> fetch_piece(const std::string& url, std::uint64_t fetched) {
        std::error_code error;
        fs::remove(piece_path(), error);
        auto curl = base::Process::start(
            {m_options.curl,
             {"-q", "-sf", "--retry", "3", "--connect-timeout", "20", "--speed-limit", "1000", "--speed-time",
              "60", "--max-filesize", std::to_string(largest_piece), "-o", piece_path().string(), url},
             false,
             false,
             {}});
        if (!curl)
            return curl.error();
        auto end_curl = [&](const char* text) -> base::Result<void> {
            ::kill(curl->pid(), SIGKILL);
            (void)curl->wait();
            return base::Error{text};
        };
        int status = 0;
        for (;;) {
            if (m_tools.stop_requested())
                return end_curl(stopped_text);
            auto ended = curl->try_wait();
            if (!ended)
                return ended.error();
            if (*ended) {
                status = **ended;
                break;
            }
            auto size = piece_size();
            // curl holds only bodies of announced length to --max-filesize, so an unannounced one is
            // watched here, and a server cannot fill the disk or, below, the memory.
            if (size > largest_piece)
                return end_curl(connection_text);
            report_progress(fetched + size);
            std::this_thread::sleep_for(poll_interval);
        }
        if (!exited_cleanly(status) || piece_size() > largest_piece)
            return base::Error{connection_text};
        return {};
    }

    // 0 when the size cannot be read.
    std::uint64_t piece_size() const {
        std::error_code error;
        auto size = fs::file_size(piece_path(), error);
        return error ? 0 : size;
    }

    base::Result<void> unpack() {
        std::error_code error;
        fs::create_directories(unpack_folder(), error);
        if (error)
            return base::os_error(error.value());
        auto status = base::run_process({m_options.tar,
                                         {"-xzf", pack_path().string(), "-C", unpack_folder().string()},
                                         false,
                                         false,
                                         {}});
        if (!status)
            return status.error();
        if (!exited_cleanly(*status))
            return base::Error{unpack_text};
        return {};
    }

    App& m_app;
    Tools& m_tools;
    const ToolsOptions& m_options;
    fs::path m_tools_folder;
    fs::path m_download_folder;
};

void run_download(App& app, const ToolsOptions& options) {
    auto& tools = app.state<Tools>();
    std::optional<std::string> error;
    if (auto tools_folder = find_tools_folder(options); !tools_folder) {
        error = tools_folder.error().text;
    } else {
        PackDownload download(app, tools, options, *tools_folder);
        if (auto outcome = download.run(); !outcome)
            error = outcome.error().text;
        std::error_code ignored;
        fs::remove_all(download.download_folder(), ignored);
    }
    tools.release_download();
    if (error && *error == stopped_text)
        error->clear();
    app.raise(Hook::Tool, end_report(error, kit_installed(options)));
}

} // namespace

void start_download(App& app, ToolsOptions options) {
    std::thread([&app, options = std::move(options)] { run_download(app, options); }).detach();
}

} // namespace quillory_lib::tools
