/*
 * Runs the GTK main loop around a single main window and offers the rest of the program what it
 * needs from the desktop. run initialises GTK, lets setup create the window, and stays in the loop
 * until the window's closing calls main_window_closed, which quits it; the exit handler follows.
 * The pointer to the window is shared between threads under m_mutex, which is held just long
 * enough to copy, move or set it. Page calls pass through handle_page_call to the handler set
 * beforehand.
 */
#include "platform/gtk/gtk_platform.h"

#include "base/folders.h"
#include "config/product.h"
#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/gtk_main_window.h"
#include "platform/gtk/lost_display.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>

namespace quillory::platform::gtk {

namespace {

// An XDG_CACHE_HOME that is not absolute counts as unset: "cache" falls through to .cache in the
// home folder, while "/var/tmp/c" is taken as it is.
std::optional<std::filesystem::path> cache_home() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::filesystem::path(cache);
    auto home = base::home_folder();
    if (!home)
        return std::nullopt;
    return *home / ".cache";
}

// Each folder given in the options wins on its own, and the other may still come from its default.
// It is an error when either remains unknown.
base::Result<WebDataFolders> web_data_folders(const GtkPlatformOptions& options) {
    auto data = options.web_data_folder;
    if (!data) {
        if (auto app_data = base::app_data_folder())
            data = *app_data / "webview";
    }
    auto cache = options.web_cache_folder;
    if (!cache) {
        if (auto home = cache_home())
            cache = *home / config::identifier / "webview";
    }
    if (!data || !cache)
        return base::Error{"no folder for the web view's data: HOME is not set"};
    return WebDataFolders{*data, *cache};
}

gboolean close_on_signal(gpointer platform) {
    static_cast<GtkPlatform*>(platform)->close_main_window();
    // Keeps the source, so a second signal works too and g_source_remove in run still finds it.
    // GLib calls this from the main loop, not in signal context, so GTK may be used.
    return G_SOURCE_CONTINUE;
}

} // namespace

// The dialogs get a function rather than a window, since no main window exists yet; it gives null
// before one is created and after it has closed.
GtkPlatform::GtkPlatform(GtkPlatformOptions options)
    : m_options(std::move(options)), m_dialogs(std::make_unique<FileDialogs>(m_queue, [this]() -> GtkWindow* {
          std::lock_guard lock(m_mutex);
          return m_main_window ? m_main_window->gtk_window() : nullptr;
      })) {}

GtkPlatform::~GtkPlatform() = default;

base::Result<void> GtkPlatform::run(std::function<base::Result<void>()> setup,
                                    std::function<void()> on_exit) {
    m_main_thread = std::this_thread::get_id();
    // Unlike gtk_init, this returns on failure instead of ending the process, so the handler and
    // the error below get their turn.
    if (!gtk_init_check(nullptr, nullptr)) {
        if (m_cannot_start_handler)
            m_cannot_start_handler();
        return base::Error{"cannot open the display"};
    }
    // The window is dark inside, so the frame GTK draws for it is too.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (auto result = setup(); !result) {
        m_queue.close();
        return {};
    }
    // The session ending (or a kill) closes the window as the user would, so the exit handler runs.
    std::vector<guint> ending;
    for (int signal_number : {SIGTERM, SIGINT})
        ending.push_back(g_unix_signal_add(signal_number, close_on_signal, this));
    end_through_exit_handler_on_lost_display(on_exit);
    gtk_main();
    // The sources carry a plain pointer to this object, so they are removed before run returns.
    for (guint source : ending)
        g_source_remove(source);
    on_exit();
    m_queue.close();
    return {};
}

base::Result<void> GtkPlatform::create_main_window(MainWindowOptions options) {
    {
        std::lock_guard lock(m_mutex);
        if (m_main_window)
            return base::Error{"the main window exists already"};
    }
    auto folders = web_data_folders(m_options);
    if (!folders)
        return folders.error();
    // Built without the lock: showing a window runs GTK code, and a close arriving there would end
    // in main_window_closed, which takes the same mutex.
    auto window = GtkMainWindow::create(*this, std::move(options), *folders);
    if (!window)
        return window.error();
    std::lock_guard lock(m_mutex);
    m_main_window = std::move(window).value();
    return {};
}

std::shared_ptr<Window> GtkPlatform::find_window(std::string_view label) {
    std::lock_guard lock(m_mutex);
    if (m_main_window && m_main_window->label() == label)
        return m_main_window;
    return nullptr;
}

void GtkPlatform::post_to_main(std::function<void()> work) {
    m_queue.post(std::move(work));
}

// Has to be set before a page can make calls: handle_page_call invokes it directly, and an empty
// std::function throws.
void GtkPlatform::set_call_handler(std::function<void(PageCall)> handler) {
    m_call_handler = std::move(handler);
}

void GtkPlatform::set_cannot_start_handler(std::function<void()> handler) {
    m_cannot_start_handler = std::move(handler);
}

// This window has no menu, so no item is ever activated.
void GtkPlatform::set_menu_handler(std::function<void(const std::string&)>) {}

std::optional<std::filesystem::path> GtkPlatform::choose_open_file(const FileFilter& filter) {
    return m_dialogs->choose_open_file(filter);
}

std::optional<std::filesystem::path> GtkPlatform::choose_save_file(const std::string& proposed_name) {
    return m_dialogs->choose_save_file(proposed_name);
}

void GtkPlatform::open_in_browser(const std::string& url) {
    // Without G_SPAWN_DO_NOT_REAP_CHILD the child is reaped for us, so nothing waits and nothing lingers.
    gchar* argv[] = {const_cast<gchar*>(m_options.browser_program.c_str()), const_cast<gchar*>(url.c_str()),
                     nullptr};
    // A bare program name is looked up in PATH. No shell takes part, so the URL arrives as one
    // argument whatever characters it holds.
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, nullptr);
}

base::Result<void> GtkPlatform::reveal_file(const std::filesystem::path& file) {
    return gtk::reveal_file(file, m_options.reveal);
}

void GtkPlatform::handle_page_call(PageCall call) {
    m_call_handler(std::move(call));
}

// Asks the window to close as its close button would; the destroy that follows leads to
// main_window_closed. The pointer is copied first, so GTK is called without the lock.
void GtkPlatform::close_main_window() {
    std::shared_ptr<GtkMainWindow> window;
    {
        std::lock_guard lock(m_mutex);
        window = m_main_window;
    }
    if (window && window->gtk_window() != nullptr)
        gtk_window_close(window->gtk_window());
}

// The flag goes up first, so present_main_window refuses from here on. The pointer is moved out
// under the lock but dropped only when closed goes out of scope, so the window's destructor does
// not run with the mutex held.
void GtkPlatform::main_window_closed() {
    m_main_window_closed = true;
    m_dialogs->close_all();
    std::shared_ptr<GtkMainWindow> closed;
    {
        std::lock_guard lock(m_mutex);
        closed = std::move(m_main_window);
    }
    gtk_main_quit();
}

// False once the main window has closed. True does not mean that a window came forward: before
// create_main_window has stored one, there is none to raise.
bool GtkPlatform::present_main_window(const ActivationToken& token) {
    if (m_main_window_closed)
        return false;
    std::shared_ptr<GtkMainWindow> window;
    {
        std::lock_guard lock(m_mutex);
        window = m_main_window;
    }
    if (window)
        window->bring_forward(token);
    return true;
}

} // namespace quillory::platform::gtk
