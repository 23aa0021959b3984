// Starts a program from a thread of its own, which waits for it, and says the child's process id on
// standard output. The first word says whether the child is tied to that thread ("tied") or not
// ("free"). The process tests kill this starter and look at what becomes of the child.
//
// child_starter tied|free PROGRAM [ARGUMENTS...]

#include "base/process.h"

#include <cstdio>
#include <string_view>
#include <thread>

using namespace quillory_lib::base;

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    ProcessOptions options{.program = argv[2],
                           .arguments = {argv + 3, argv + argc},
                           .end_with_starting_thread = std::string_view(argv[1]) == "tied"};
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
