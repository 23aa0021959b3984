// Saves new versions of one target forever, in chunks, through the save place "crash" that the
// caller has put into "save-places.json", and adds a place now and then so that file is rewritten
// too. It says "ready" once it has started and "saved" after each complete save. The crash test kills
// it at random moments.
//
// crash_writer DATA_FOLDER

#include "base/base64.h"
#include "crash_content.h"
#include "saves/save_write.h"
#include "support/whole_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillory;

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    saves::Saves saves(saves::SavesOptions{std::filesystem::path(argv[1])});
    saves.load();
    auto place = saves.find("crash");
    if (!place)
        return 3;
    auto version = test_support::crash_version(test_support::read_file(place->path)).value_or(0);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        ++version;
        auto content = test_support::crash_content(version);
        std::size_t chunk_size = content.size() / test_support::crash_chunks + 1;
        for (std::size_t start = 0, index = 0; start < content.size(); start += chunk_size, ++index) {
            auto text = base::base64_encode(std::string_view(content).substr(start, chunk_size));
            bool last = start + chunk_size >= content.size();
            auto written = saves::save_write(saves, saves::SaveChunk{"crash", text, index == 0, last, false});
            if (!written) {
                std::fprintf(stderr, "%s\n", written.error().text.c_str());
                return 1;
            }
        }
        std::puts("saved");
        std::fflush(stdout);
        saves.add("extra" + std::to_string(version % 400), saves::SavePlace{"/extra", 0, version});
    }
}
