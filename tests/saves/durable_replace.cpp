// Replaces a file's content the durable way, once, for the test that watches its system calls.
//
// durable_replace TARGET CONTENT

#include "saves/durable_file.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    auto replaced = quillory::saves::replace_file(argv[1], argv[2]);
    if (!replaced) {
        std::fprintf(stderr, "%s\n", replaced.error().text.c_str());
        return 1;
    }
    return 0;
}
