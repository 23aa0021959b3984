#include "platform/gtk/file_dialogs.h"

#include "base/thread_checks.h"
#include "platform/gtk/gobject_ptr.h"

#include <algorithm>
#include <cctype>
#include <future>

namespace quillory::platform::gtk {

// Answers its waiting thread exactly once: with the file chosen, or with nothing when it is destroyed
// first (the queue dropped the work, or the dialog was closed without a response).
class FileDialogs::Pending {
  public:
    std::future<std::optional<std::filesystem::path>> future() { return m_promise.get_future(); }

    void answer(std::optional<std::filesystem::path> path) {
        if (!m_answered) {
            m_answered = true;
            m_promise.set_value(std::move(path));
        }
    }

    ~Pending() {
        if (m_dialog)
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(m_dialog.get()));
        answer(std::nullopt);
    }

    GObjectPtr<GtkFileChooserNative> m_dialog;

  private:
    std::promise<std::optional<std::filesystem::path>> m_promise;
    bool m_answered = false;
};

namespace {

struct ResponseContext {
    FileDialogs::Pending* pending;
    std::function<void()> finished; // main thread: forget the dialog
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* context = static_cast<ResponseContext*>(data);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = std::filesystem::path(file);
            g_free(file);
        }
    }
    context->pending->answer(std::move(chosen));
    context->finished();
}

void delete_response_context(gpointer data, GClosure*) {
    delete static_cast<ResponseContext*>(data);
}

} // namespace

FileDialogs::FileDialogs(MainQueue& queue, std::function<GtkWindow*()> parent)
    : m_queue(queue), m_parent(std::move(parent)) {}

FileDialogs::~FileDialogs() = default;

std::optional<std::filesystem::path> FileDialogs::ask(std::function<GtkFileChooserNative*(GtkWindow*)> make) {
    // The main thread shows the dialog: waiting there for the answer would never end.
    base::check_may_block();
    auto pending = std::make_shared<Pending>();
    auto answer = pending->future();
    // The waiting thread keeps only the future, so the main thread alone decides when Pending goes.
    m_queue.post([this, pending = std::move(pending), make = std::move(make)]() mutable {
        pending->m_dialog = GObjectPtr<GtkFileChooserNative>::adopt(make(m_parent()));
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->m_dialog.get()), TRUE);
        // Forgotten on a later turn of the loop: the dialog is still emitting its response.
        auto forget = [this, raw = pending.get()] {
            m_queue.post([this, raw] {
                std::erase_if(m_shown, [&](const auto& shown) { return shown.get() == raw; });
            });
        };
        g_signal_connect_data(pending->m_dialog.get(), "response", G_CALLBACK(on_response),
                              new ResponseContext{pending.get(), std::move(forget)}, &delete_response_context,
                              GConnectFlags(0));
        m_shown.push_back(std::move(pending));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_shown.back()->m_dialog.get()));
    });
    return answer.get();
}

std::optional<std::filesystem::path> FileDialogs::choose_open_file(const FileFilter& filter) {
    return ask([filter](GtkWindow* parent) {
        auto* dialog =
            gtk_file_chooser_native_new("Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            // Patterns match case-sensitively; "clip.MP4" is as much a video as "clip.mp4".
            std::string upper = extension;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return std::toupper(c); });
            gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
            gtk_file_filter_add_pattern(file_filter, ("*." + upper).c_str());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), file_filter);
        return dialog;
    });
}

std::optional<std::filesystem::path> FileDialogs::choose_save_file(const std::string& proposed_name) {
    return ask([proposed_name](GtkWindow* parent) {
        auto* dialog =
            gtk_file_chooser_native_new("Save", parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), proposed_name.c_str());
        return dialog;
    });
}

void FileDialogs::close_all() {
    // Hiding a native dialog emits no response, so each waiting thread is answered here, when the
    // dialog's Pending goes.
    auto shown = std::move(m_shown);
    for (auto& pending : shown)
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(pending->m_dialog.get()));
}

} // namespace quillory::platform::gtk
