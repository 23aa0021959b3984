#pragma once

// Native open and save dialogs (IFileOpenDialog, IFileSaveDialog) for worker threads. The dialog is
// shown on the main thread, owned by the main window, while the asking thread waits. Showing it runs a
// modal loop on the main thread, which goes on dispatching the main queue, so the page keeps its
// callbacks while the user chooses.

#include "platform/platform.h"
#include "platform/win32/main_queue.h"

#include <shobjidl.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory::platform::win32 {

class FileDialogs {
  public:
    // owner: main thread, the window to put the dialog over (null when there is none).
    FileDialogs(MainQueue& queue, std::function<HWND()> owner);

    // Worker threads. Nothing when the user cancels, the dialog cannot be shown or it is closed.
    std::optional<std::filesystem::path> choose_open_file(const FileFilter& filter);
    std::optional<std::filesystem::path> choose_save_file(const std::string& proposed_name);

    // Main thread, when the owner goes: every dialog shown closes as if cancelled.
    void close_all();

  private:
    using Show =
        std::function<std::optional<std::filesystem::path>(HWND owner, std::vector<IFileDialog*>& open)>;
    std::optional<std::filesystem::path> ask(Show show);

    MainQueue& m_queue;
    std::function<HWND()> m_owner;
    std::vector<IFileDialog*> m_open; // main thread only: the dialogs being shown
};

} // namespace quillory::platform::win32
