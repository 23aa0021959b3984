#pragma once

// Native open and save dialogs (IFileOpenDialog, IFileSaveDialog) for worker threads. The dialog is
// shown on the main thread, owned by the main window, while the asking thread waits. Showing it runs a
// modal loop on the main thread, which goes on dispatching the main queue, so the page keeps its
// callbacks while the user chooses.

#include "platform/platform.h"
#include "platform/win32/main_queue.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillory_lib::platform {

class FileDialogs {
  public:
    // owner: main thread, the window to put the dialog over (null when there is none).
    FileDialogs(MainQueue& queue, std::function<HWND()> owner);

    // Worker threads. Nothing when the user cancels or the dialog cannot be shown.
    std::optional<std::filesystem::path> choose_open_file(const FileFilter& filter);
    std::optional<std::filesystem::path> choose_save_file(const std::string& proposed_name);

  private:
    using Show = std::function<std::optional<std::filesystem::path>(HWND owner)>;
    std::optional<std::filesystem::path> ask(Show show);

    MainQueue& m_queue;
    std::function<HWND()> m_owner;
};

} // namespace quillory_lib::platform
