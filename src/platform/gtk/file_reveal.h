#pragma once

// Shows a file selected in the file manager without waiting for it: asks over D-Bus
// (org.freedesktop.FileManager1.ShowItems, which the common file managers implement) and, when nobody
// answers there, opens the containing folder with the default handler. The helpers' ends are watched
// on the GLib main context, which reaps them, so no thread waits for a file manager.

#include "base/result.h"

#include <filesystem>

namespace quillory::platform::gtk {

// The helper programs; tests point them at recorders.
struct RevealPrograms {
    std::filesystem::path dbus_call = "/usr/bin/gdbus";
    std::filesystem::path open_folder = "/usr/bin/gio";
};

// Any thread. Only a failure to start any of the programs is answered, with the system's text.
base::Result<void> reveal_file(const std::filesystem::path& file, const RevealPrograms& programs);

} // namespace quillory::platform::gtk
