#pragma once

// Shows a file selected in the system's file manager. The call never waits for the file manager:
// on Linux it asks over D-Bus (org.freedesktop.FileManager1.ShowItems, which the common file managers
// implement) and, when nobody answers there, opens the containing folder with the default handler;
// on macOS it runs "/usr/bin/open -R".

#include "base/result.h"

#include <filesystem>

namespace quillory_lib::platform {

// The Linux programs used; tests point them at recorders.
struct RevealPrograms {
    std::filesystem::path dbus_call = "/usr/bin/gdbus";
    std::filesystem::path open_folder = "/usr/bin/gio";
};

// Any thread. Only a failure to start any of the programs is answered, with the system's text.
base::Result<void> reveal_file(const std::filesystem::path& file, const RevealPrograms& programs = {});

} // namespace quillory_lib::platform
