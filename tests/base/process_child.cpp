// The child the process tests start, the same on every system: "echo" copies standard input upper-cased,
// then each argument after it on a line of its own, then the variable QUILLORY_TEST_ADDED; "exit N"
// ends with N; "hang" waits until it is ended; "start tied|free PROGRAM [ARGUMENTS...]" starts the
// program from a thread of its own, which waits for it, tied to that thread or not, and says the
// program's process id on standard output (the tests kill this child and look at what becomes of that
// one); "descriptors" lists each descriptor it has beyond its standard three, one "N TARGET" a line
// (Linux).

#include "base/paths.h"
#include "base/process.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "base/text_win32.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

// The arguments as UTF-8; on Windows the C runtime's would be in the narrow code page.
std::vector<std::string> arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    std::vector<std::string> texts;
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i)
        texts.push_back(quillory::base::utf8_from_wide(wide[i]));
    ::LocalFree(wide);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    texts.assign(argv, argv + argc);
#endif
    return texts;
}

// Answers when the started program has ended, or at once when it could not start.
void start_and_wait(const std::vector<std::string>& args) {
    using namespace quillory::base;
    ProcessOptions options{.program = path_from_utf8(args[3]),
                           .arguments = {args.begin() + 4, args.end()},
                           .end_with_starting_thread = args[2] == "tied"};
    std::thread starter([&] {
        auto child = Process::start(options);
        if (!child) {
            std::printf("failed: %s\n", child.error().text.c_str());
            return;
        }
        std::printf("%d\n", static_cast<int>(child->pid()));
        std::fflush(stdout);
        (void)child->wait();
    });
    starter.join();
}

#ifndef _WIN32
void list_descriptors() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr)
        std::exit(3);
    while (const dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == ::dirfd(listing))
            continue;
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        (void)!::readlink(link.c_str(), target, sizeof target - 1);
        std::printf("%d %s\n", fd, target);
    }
    ::closedir(listing);
}
#endif

} // namespace

int main(int argc, char** argv) {
    const auto args = arguments(argc, argv);
    const std::string mode = args.size() > 1 ? args[1] : "";
    if (mode == "exit" && args.size() > 2)
        return std::atoi(args[2].c_str());
    if (mode == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (mode == "start" && args.size() > 3) {
        start_and_wait(args);
        return 0;
    }
#ifndef _WIN32
    if (mode == "descriptors") {
        list_descriptors();
        return 0;
    }
#endif
    if (mode != "echo")
        return 2;
    for (int c; (c = std::getchar()) != EOF;)
        std::putchar(std::toupper(c));
    for (std::size_t i = 2; i < args.size(); ++i)
        std::printf("%s\n", args[i].c_str());
#ifdef _WIN32
    const wchar_t* wide = ::_wgetenv(L"QUILLORY_TEST_ADDED");
    const std::string added = wide != nullptr ? quillory::base::utf8_from_wide(wide) : "(none)";
#else
    const char* value = std::getenv("QUILLORY_TEST_ADDED");
    const std::string added = value != nullptr ? value : "(none)";
#endif
    std::printf("%s\n", added.c_str());
    return 0;
}
