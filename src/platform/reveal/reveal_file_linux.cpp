#include "platform/reveal/reveal_file.h"

#include "base/process.h"
#include "base/thread_group.h"

#include <sys/wait.h>

namespace quillory_lib::platform {

namespace {

// A file URI with every byte outside the unreserved set and "/" percent-encoded, so the text holds
// no quote or backslash and can stand inside a quoted GVariant string as it is.
std::string file_uri(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : path.string()) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                     (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                     byte == '~' || byte == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    return uri;
}

base::ProcessOptions program_run(std::filesystem::path program, std::vector<std::string> arguments) {
    base::ProcessOptions options;
    options.program = std::move(program);
    options.arguments = std::move(arguments);
    return options;
}

base::ProcessOptions show_items(const std::filesystem::path& file, const RevealPrograms& programs) {
    return program_run(programs.dbus_call,
                       {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                        "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                        "['" + file_uri(file) + "']", "''"});
}

base::ProcessOptions open_folder(const std::filesystem::path& file, const RevealPrograms& programs) {
    return program_run(programs.open_folder, {"open", file_uri(file.parent_path())});
}

// The waits for the file manager's programs, which end by themselves; joined when the program ends.
base::ThreadGroup& reveal_waits() {
    static base::ThreadGroup waits;
    return waits;
}

bool succeeded(base::Result<int> status) {
    return status.ok() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

} // namespace

base::Result<void> reveal_file(const std::filesystem::path& file, const RevealPrograms& programs) {
    auto fallback = open_folder(file, programs);
    auto asked = base::Process::start(show_items(file, programs));
    if (!asked) {
        auto opened = base::Process::start(fallback);
        if (!opened)
            return opened.error();
        return reveal_waits().start([opened = std::move(*opened)]() mutable { (void)opened.wait(); });
    }
    // The waits run apart, holding only their own copies: a file manager may take its time, and the
    // program may end meanwhile.
    return reveal_waits().start([asked = std::move(*asked), fallback = std::move(fallback)]() mutable {
        if (succeeded(asked.wait()))
            return;
        if (auto opened = base::Process::start(fallback))
            (void)opened->wait();
    });
}

} // namespace quillory_lib::platform
