#pragma once

// Native open and save dialogs for worker threads. The dialog is shown on the main thread, parented to
// the main window, while the asking thread waits; the main thread never blocks on it.

#include "platform/gtk/main_queue.h"
#include "platform/platform.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace quillory::platform::gtk {

class FileDialogs {
  public:
    // parent: main thread, the window to put the dialog over (null when there is none).
    FileDialogs(MainQueue& queue, std::function<GtkWindow*()> parent);
    ~FileDialogs();

    // Worker threads. Nothing when the user cancels or the dialog goes away unanswered.
    std::optional<std::filesystem::path> choose_open_file(const FileFilter& filter);
    std::optional<std::filesystem::path> choose_save_file(const std::string& proposed_name);

    // Main thread: closes the open dialogs; their threads get no file.
    void close_all();

    class Pending; // one shown dialog and the thread waiting for it

  private:
    std::optional<std::filesystem::path> ask(std::function<GtkFileChooserNative*(GtkWindow* parent)> make);

    MainQueue& m_queue;
    std::function<GtkWindow*()> m_parent;
    std::vector<std::shared_ptr<Pending>> m_shown; // main thread only
};

} // namespace quillory::platform::gtk
