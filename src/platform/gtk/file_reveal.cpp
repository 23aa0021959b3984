#include "platform/gtk/file_reveal.h"

#include "base/process.h"

#include <glib.h>

#include <optional>
#include <sys/wait.h>

namespace quillory::platform::gtk {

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

// What a watched helper leaves to do when it ends: the program to start if it failed, or nothing.
using Fallback = std::optional<base::ProcessOptions>;

void watch_end(const base::Process& helper, Fallback fallback);

void on_helper_ended(GPid, gint status, gpointer data) {
    const auto& fallback = *static_cast<Fallback*>(data);
    if (!fallback || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return;
    if (auto opened = base::Process::start(*fallback))
        watch_end(*opened, std::nullopt);
}

// The main context reaps the helper once it ends; the Process handle itself is let go unwaited.
void watch_end(const base::Process& helper, Fallback fallback) {
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, helper.pid(), &on_helper_ended, new Fallback(std::move(fallback)),
        +[](gpointer data) { delete static_cast<Fallback*>(data); });
}

} // namespace

base::Result<void> reveal_file(const std::filesystem::path& file, const RevealPrograms& programs) {
    auto fallback = open_folder(file, programs);
    auto asked = base::Process::start(show_items(file, programs));
    if (asked) {
        watch_end(*asked, std::move(fallback));
        return {};
    }
    auto opened = base::Process::start(fallback);
    if (!opened)
        return opened.error();
    watch_end(*opened, std::nullopt);
    return {};
}

} // namespace quillory::platform::gtk
