/*
 * Builds the bench in a fixed order. SetUp makes the folders, points the environment at them and
 * starts the piece server, whose port goes into the options. The serve functions write the pieces
 * and set the size and digest to expect, and start_app then installs the tool kit with those
 * options. Tests and child processes talk through files: modes go to the server beside the pieces,
 * and requests and program arguments come back as log lines. Reports are read from the scripts
 * that the headless platform collected.
 */
#include "tool_pack_fixture.h"

#include "support/eventually.h"
#include "support/whole_file.h"
#include "tools/install.h"

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quillory::test_support {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string output_of(const fs::path& program, std::vector<std::string> arguments) {
    auto process = base::Process::start({program, std::move(arguments), false, true, {}});
    EXPECT_TRUE(process.ok());
    // EXPECT_TRUE does not leave the function, so this return keeps the code below from using a
    // process that never started.
    if (!process)
        return {};
    std::string output;
    char buffer[4096];
    ssize_t got;
    // Reads to the end before waiting. The other way round, a child with more output than the pipe
    // holds would block, and the wait would never return.
    while ((got = ::read(process->stdout_fd(), buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    EXPECT_TRUE(process->wait().ok());
    return output;
}

// A test may look at a stopped app's state, so stopped apps go only when the test ends; the tool kit's
// state then joins a download thread that is still returning from its last report.
std::vector<std::unique_ptr<RunningApp>>& finished_apps() {
    static std::vector<std::unique_ptr<RunningApp>> apps;
    return apps;
}

// The && makes the script do nothing on a page that has not defined the function.
constexpr std::string_view report_prefix = "window.quilloryTool&&window.quilloryTool(";

} // namespace

void ToolPackTest::SetUp() {
    m_data = m_root / "data";
    m_pieces = m_root / "served/download/tools";
    for (const auto& folder : {m_root / "home", m_data, m_pieces, m_root / "bin"})
        fs::create_directories(folder);
    // Before any thread of the test starts.
    ::setenv("HOME", (m_root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);

    auto server = base::Process::start(
        {"/usr/bin/python3", {QUILLORY_PACK_SERVER, m_pieces.string()}, false, true, {}});
    ASSERT_TRUE(server.ok()) << server.error().text;
    std::string port;
    // The server's first output line is its port. If it ends without printing one, the port stays
    // empty and the assertion below fails.
    char c;
    while (::read(server->stdout_fd(), &c, 1) == 1 && c != '\n')
        port += c;
    // Stored before the next assertion, because TearDown runs even when SetUp fails and must find
    // the server to end it.
    m_server.emplace(std::move(*server));
    ASSERT_FALSE(port.empty());
    m_options.frontend_origin = "http://127.0.0.1:" + port;
    m_options.sw_vers = m_root / "bin" / "sw_vers";
}

void ToolPackTest::TearDown() {
    if (m_running)
        stop_app();
    // The apps go before the server, since a download thread that is joined here may still be
    // using it.
    finished_apps().clear();
    if (m_server) {
        ::kill(m_server->pid(), SIGTERM);
        (void)m_server->wait();
    }
}

// The files get no execute permission; a kit counts as present as soon as they are regular files.
void ToolPackTest::write_kit(const fs::path& folder) {
    write_file(folder / "speech/whisper-cli", "#!/bin/sh\necho whisper\n");
    write_file(folder / "bin/ffmpeg", "#!/bin/sh\necho ffmpeg\n");
    write_file(folder / "python/bin/python3", "#!/bin/sh\necho python\n");
}

void ToolPackTest::serve_kit_pack() {
    auto kit = m_root / "kit";
    write_kit(kit);
    // Noise that gzip cannot shrink, so every piece carries real bytes.
    write_file(kit / "speech/model.bin", output_of("/usr/bin/head", {"-c", "1200000", "/dev/urandom"}));
    auto pack = m_root / "pack.tgz";
    // With -C and "." the names in the pack are relative to the kit folder, so unpacking adds no
    // folder level of its own.
    output_of("/usr/bin/tar", {"-czf", pack.string(), "-C", kit.string(), "."});
    serve_pack(read_file(pack));
}

void ToolPackTest::serve_demonstration_pack() {
    auto settings = output_of("/bin/bash", {QUILLORY_TOOL_PACK_SCRIPT, (m_root / "served").string()});
    auto lines = lines_of(settings);
    ASSERT_EQ(lines.size(), 2u) << settings;
    // The values are taken by position, so the order of the two lines is checked first.
    ASSERT_TRUE(lines[0].starts_with("QUILLORY_TOOL_PACK_SIZE=") &&
                lines[1].starts_with("QUILLORY_TOOL_PACK_SHA256="));
    m_options.pack_size = std::stoull(lines[0].substr(lines[0].find('=') + 1));
    m_options.pack_sha256 = lines[1].substr(lines[1].find('=') + 1);
}

void ToolPackTest::serve_pack(const std::string& pack) {
    std::size_t piece = pack.size() / 12;
    for (int number = 0; number < 12; ++number) {
        std::size_t start = piece * static_cast<std::size_t>(number);
        // The last piece takes the remainder: 5000 bytes give eleven pieces of 416 and a last one
        // of 424.
        write_file(piece_path(number), pack.substr(start, number == 11 ? std::string::npos : piece));
    }
    write_file(m_root / "served.tgz", pack);
    m_options.pack_size = pack.size();
    // sha256sum prints the digest and then the file name; the first 64 characters are the digest
    // in hex.
    m_options.pack_sha256 = output_of("/usr/bin/sha256sum", {(m_root / "served.tgz").string()}).substr(0, 64);
}

fs::path ToolPackTest::piece_path(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "clipping-2-%02d", number);
    return m_pieces / name;
}

void ToolPackTest::set_piece_mode(int number, const std::string& mode) {
    // The mode for piece 2 goes into clipping-2-02.mode, next to the piece itself.
    write_file(piece_path(number).string() + ".mode", mode);
}

fs::path ToolPackTest::stand_in(const std::string& name, const std::string& script) {
    auto path = m_root / "bin" / name;
    write_file(path, "#!/bin/sh\n" + script + "\n");
    // Without the execute permission the script could not be started as a program.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

fs::path ToolPackTest::logging_stand_in(const std::string& name) {
    // The log is appended to, so it gathers the arguments of all runs in a test. Through exec the
    // real program takes the shell's place, and its process id, signals and exit status are those
    // the caller sees.
    auto log = m_root / (name + ".log");
    return stand_in(name,
                    "printf '%s\\n' \"$@\" >> '" + log.string() + "'\nexec /usr/bin/" + name + " \"$@\"");
}

std::vector<std::string> ToolPackTest::log_lines(const std::string& name) const {
    return lines_of(read_file(m_root / (name + ".log")));
}

std::vector<std::string> ToolPackTest::requests() const {
    return lines_of(read_file(m_pieces / "requests.log"));
}

std::vector<std::string> ToolPackTest::ended_slow_pieces() const {
    return lines_of(read_file(m_pieces / "ends.log"));
}

void ToolPackTest::wait_for_request(const std::string& path) {
    const bool asked = eventually([&] {
        auto seen = requests();
        return std::find(seen.begin(), seen.end(), path) != seen.end();
    });
    ASSERT_TRUE(asked) << "the server was never asked for " << path;
}

int ToolPackTest::stop_app() {
    int code = m_running->stop();
    // The move leaves m_running null, so TearDown does not stop the app twice. A call after this
    // needs a new start_app.
    finished_apps().push_back(std::move(m_running));
    return code;
}

RunningApp& ToolPackTest::start_app() {
    if (m_running)
        stop_app();
    m_running = std::make_unique<RunningApp>();
    tools::install(m_running->app(), m_options);
    m_running->start();
    return *m_running;
}

nlohmann::json ToolPackTest::call(const std::string& op) {
    auto answer = m_running->call("tool_do", {{"op", op}});
    // The message is put together only when the check fails, so error() is not asked of a good
    // answer.
    EXPECT_TRUE(answer.ok()) << op << ": " << answer.error().text;
    return answer.ok() ? *answer : nlohmann::json();
}

std::string ToolPackTest::call_error(const std::string& op) {
    auto answer = m_running->call("tool_do", {{"op", op}});
    EXPECT_FALSE(answer.ok()) << op << " answered " << *answer;
    return answer.ok() ? std::string() : answer.error().text;
}

std::vector<nlohmann::json> ToolPackTest::reports() {
    std::vector<nlohmann::json> result;
    for (const auto& script : m_running->platform().scripts("main")) {
        EXPECT_TRUE(script.starts_with(report_prefix) && script.ends_with(")")) << script;
        // Cuts off the prefix and the closing bracket, which leaves the JSON argument to parse.
        auto text = std::string_view(script).substr(report_prefix.size());
        result.push_back(nlohmann::json::parse(text.substr(0, text.size() - 1)));
    }
    return result;
}

nlohmann::json ToolPackTest::wait_for_report(const std::function<bool(const nlohmann::json&)>& fits) {
    nlohmann::json found;
    // Each try reads all reports from the first one on, so one that came before this call is found
    // too.
    const bool came = eventually([&] {
        const auto all = reports();
        const auto fitting = std::find_if(all.begin(), all.end(), fits);
        if (fitting != all.end())
            found = *fitting;
        return fitting != all.end();
    });
    EXPECT_TRUE(came) << "no such report";
    return found;
}

nlohmann::json ToolPackTest::wait_for_end_report() {
    // This finds the app's first end report. To wait for the end of another download, a test
    // starts a new app.
    return wait_for_report([](const nlohmann::json& report) { return report.contains("error"); });
}

} // namespace quillory::test_support
