/*
 * Fetches the tool kit in numbered pieces with curl, joins them into one pack, checks its digest
 * and size, unpacks it with tar and installs it. All of this runs on the download thread, which
 * polls the stop request that Tools holds. Everything is written to a "downloading" folder beneath
 * the tools folder, so the kit in use is untouched until the install step. An error or a stop ends
 * the run early, but each path goes through finish_download, which raises the end report.
 */
#include "tools/pack_download.h"

#include "base/os_error.h"
#include "base/paths.h"
#include "base/process.h"
#include "tools/kit_check.h"
#include "tools/kit_install.h"
#include "tools/pack_file.h"
#include "tools/reports.h"
#include "tools/sha256_stream.h"
#include "tools/tools.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace quillory::tools {

namespace {

// Numbered from zero with two digits, so the names run from "clipping-2-00" to "clipping-2-11".
constexpr int piece_count = 12;
// curl refuses larger pieces, and each piece is held in memory whole.
constexpr std::uint64_t largest_piece = 26214400;
// Also the longest sleep between two looks at the stop request. The exit step waits up to 20 times
// 50 ms, one second, which leaves room for several polls.
constexpr auto poll_interval = std::chrono::milliseconds(200);

// How far a download went when it ended without an error: a stop asked for by the user or at exit is
// no failure of the download.
enum class Finish { Completed, Stopped };

// Used for each unsuccessful exit of curl and for a piece that grows too large, not only for a
// lost connection.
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
    return base::exit_code(wait_status) == 0;
}

class PackDownload {
  public:
    PackDownload(shell::App& app, Tools& tools, const ToolsOptions& options, const fs::path& tools_folder)
        : m_app(app), m_tools(tools), m_options(options), m_tools_folder(tools_folder),
          m_download_folder(tools_folder / "downloading") {}

    const fs::path& download_folder() const { return m_download_folder; }

    // Everything from fetching the first piece to installing the kit; Completed when it is installed.
    base::Result<Finish> run() {
        const std::string base_url = m_options.frontend_origin + "/download/tools/";
        std::error_code error;
        // Each download starts from nothing: files left by an earlier run are removed, not
        // resumed. Creating the folder resets the error, so only its own failure is reported.
        fs::remove_all(m_download_folder, error);
        fs::create_directories(m_download_folder, error);
        if (error)
            return base::os_error(error);
        PackFile pack = TRY(PackFile::create(pack_path()));

        // One digest runs over all pieces in order, so it describes the joined pack and not the
        // single pieces.
        Sha256Stream digest;
        std::uint64_t fetched = 0;
        for (int number = 0; number < piece_count; ++number) {
            // The bytes of earlier pieces are passed along so that progress counts the whole pack,
            // not just this piece.
            if (TRY(fetch_piece(base_url + piece_name(number), fetched)) == Finish::Stopped)
                return Finish::Stopped;
            const std::string bytes = TRY(read_whole_file(piece_path()));
            digest.update(bytes);
            TRY(pack.append(bytes));
            fetched += bytes.size();
            report_progress(fetched);
        }
        TRY(pack.sync());
        // Checked before tar sees the pack, so bytes that differ from the expected ones are never
        // unpacked.
        if (digest.finish_hex() != m_options.pack_sha256 || fetched != m_options.pack_size)
            return base::Error{damaged_text};

        TRY(unpack());
        // The last look at the stop request. Unpacking does not poll it, so a stop asked for
        // meanwhile takes effect here, before the installed kit is replaced.
        if (m_tools.stop_requested())
            return Finish::Stopped;
        TRY(install_kit(unpack_folder(), m_tools_folder));
        return Finish::Completed;
    }

  private:
    fs::path pack_path() const { return m_download_folder / "pack.tgz"; }
    fs::path piece_path() const { return m_download_folder / "piece"; }
    // Lies beneath the tools folder because install_kit moves it by rename, which does not work
    // across file systems.
    fs::path unpack_folder() const { return m_download_folder / "open"; }

    void report_progress(std::uint64_t got) {
        m_app.raise(config::Hook::Tool, progress_report(got, m_options.pack_size));
    }

    // Completed once curl has fetched the piece whole.
    base::Result<Finish> fetch_piece(const std::string& url, std::uint64_t fetched) {
        std::error_code error;
        // The previous piece has the same path; left in place, its size would be counted again in
        // the first progress reports.
        fs::remove(piece_path(), error);
        // Tied to this thread, which waits for it: a program that is killed takes its curl along.
        base::Process curl = TRY(base::Process::start(
            {.program = m_options.curl,
             .arguments = {"-q", "-sf", "--retry", "3", "--connect-timeout", "20", "--speed-limit", "1000",
                           "--speed-time", "60", "--max-filesize", std::to_string(largest_piece), "-o",
                           base::path_to_utf8(piece_path()), url},
             .end_with_starting_thread = true}));
        // The wait after the kill collects the ended process and makes sure curl has stopped
        // writing before the folder is removed.
        auto end_curl = [&] {
            curl.kill();
            (void)curl.wait();
        };
        int status = 0;
        for (;;) {
            // Asked before curl's state, so a stop wins even when the piece has just been
            // completed.
            if (m_tools.stop_requested()) {
                end_curl();
                return Finish::Stopped;
            }
            // An empty answer means that curl is still running, and the loop goes on to the size
            // check.
            if (std::optional<int> ended = TRY(curl.try_wait())) {
                status = *ended;
                break;
            }
            auto size = piece_size();
            // curl holds only bodies of announced length to --max-filesize, so an unannounced one is
            // watched here, and a server cannot fill the disk or, below, the memory.
            if (size > largest_piece) {
                end_curl();
                return base::Error{connection_text};
            }
            // With 1000 bytes from earlier pieces and 200 in the current file, this reports 1200.
            report_progress(fetched + size);
            std::this_thread::sleep_for(poll_interval);
        }
        // The size is checked again because curl may have written more and ended since the last
        // poll.
        if (!exited_cleanly(status) || piece_size() > largest_piece)
            return base::Error{connection_text};
        return Finish::Completed;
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
            return base::os_error(error);
        auto status = base::run_process({.program = m_options.tar,
                                         .arguments = {"-xzf", base::path_to_utf8(pack_path()), "-C",
                                                       base::path_to_utf8(unpack_folder())},
                                         .end_with_starting_thread = true});
        if (!status)
            return status.error();
        if (!exited_cleanly(*status))
            return base::Error{unpack_text};
        return {};
    }

    // The references must outlive the download; run_download keeps the object on its stack and
    // uses it only there.
    shell::App& m_app;
    Tools& m_tools;
    const ToolsOptions& m_options;
    fs::path m_tools_folder;
    fs::path m_download_folder;
};

// The end report's error: nothing once the kit is installed, "" after a stop, else the text.
std::optional<std::string> report_error(const base::Result<Finish>& outcome) {
    if (!outcome)
        return outcome.error().text;
    if (*outcome == Finish::Stopped)
        return "";
    return std::nullopt;
}

void finish_download(shell::App& app, Tools& tools, const ToolsOptions& options,
                     std::optional<std::string> error) {
    // Released before the report is raised, so whoever reacts to the report finds the download
    // already over.
    tools.release_download();
    app.raise(config::Hook::Tool, end_report(error, kit_installed(options)));
}

void run_download(shell::App& app, Tools& tools, const ToolsOptions& options) {
    auto tools_folder = find_tools_folder(options);
    if (!tools_folder)
        return finish_download(app, tools, options, tools_folder.error().text);
    PackDownload download(app, tools, options, *tools_folder);
    auto outcome = download.run();
    std::error_code ignored;
    // Done after success, stop and error alike. An installed kit has been moved out of this folder
    // by then.
    fs::remove_all(download.download_folder(), ignored);
    finish_download(app, tools, options, report_error(outcome));
}

} // namespace

void start_download(shell::App& app, ToolsOptions options) {
    auto& tools = app.state<Tools>();
    // The thread's function holds its own copy of the options, since run_download takes them by
    // reference and this call returns while the download goes on.
    auto started =
        tools.start_download_thread([&app, &tools, options]() { run_download(app, tools, options); });
    // With no thread to report the end, it is reported from here, so the page is not left waiting.
    if (!started)
        finish_download(app, tools, options, started.error().text);
}

} // namespace quillory::tools
