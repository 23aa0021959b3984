#include "platform/win32/file_dialogs.h"

#include "base/text_win32.h"
#include "base/thread_checks.h"
#include "platform/win32/com_ptr.h"

#include <shobjidl.h>

#include <algorithm>
#include <future>
#include <memory>

namespace quillory::platform::win32 {

namespace {

// Answers the waiting thread exactly once: with what the dialog gave, or with nothing when it goes
// unanswered (the queue dropped the work that would have shown the dialog).
class PendingAnswer {
  public:
    std::future<std::optional<std::filesystem::path>> future() { return m_promise.get_future(); }
    void answer(std::optional<std::filesystem::path> path) {
        m_answered = true;
        m_promise.set_value(std::move(path));
    }
    ~PendingAnswer() {
        if (!m_answered)
            m_promise.set_value(std::nullopt);
    }

  private:
    std::promise<std::optional<std::filesystem::path>> m_promise;
    bool m_answered = false;
};

// Main thread. Runs the dialog's modal loop until the user answers, or close_all closes it; `open`
// lists it meanwhile.
std::optional<std::filesystem::path> show(IFileDialog* dialog, HWND owner, std::vector<IFileDialog*>& open) {
    open.push_back(dialog);
    HRESULT shown = dialog->Show(owner);
    std::erase(open, dialog);
    if (FAILED(shown))
        return std::nullopt; // cancelled, closed, or it could not show
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put())))
        return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return std::nullopt;
    std::filesystem::path chosen(path);
    CoTaskMemFree(path);
    return chosen;
}

// Only files of the file system: the features open and write the path they are given.
void add_options(IFileDialog* dialog, FILEOPENDIALOGOPTIONS wanted) {
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options)))
        dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | wanted);
}

std::optional<std::filesystem::path> show_open(const FileFilter& filter, HWND owner,
                                               std::vector<IFileDialog*>& open) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.put_void())))
        return std::nullopt;
    dialog->SetTitle(L"Open");
    add_options(dialog.get(), FOS_FILEMUSTEXIST);
    // The system matches patterns without regard to case, so "clip.MP4" is a video as well.
    std::wstring patterns;
    for (const auto& extension : filter.extensions)
        patterns += (patterns.empty() ? L"*." : L";*.") + base::wide_from_utf8(extension);
    std::wstring name = base::wide_from_utf8(filter.name);
    COMDLG_FILTERSPEC type{name.c_str(), patterns.c_str()};
    dialog->SetFileTypes(1, &type);
    return show(dialog.get(), owner, open);
}

std::optional<std::filesystem::path> show_save(const std::string& proposed_name, HWND owner,
                                               std::vector<IFileDialog*>& open) {
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                dialog.put_void())))
        return std::nullopt;
    dialog->SetTitle(L"Save");
    add_options(dialog.get(), FOS_OVERWRITEPROMPT);
    dialog->SetFileName(base::wide_from_utf8(proposed_name).c_str());
    return show(dialog.get(), owner, open);
}

} // namespace

FileDialogs::FileDialogs(MainQueue& queue, std::function<HWND()> owner)
    : m_queue(queue), m_owner(std::move(owner)) {}

std::optional<std::filesystem::path> FileDialogs::ask(Show show_dialog) {
    // The main thread shows the dialog: waiting there for the answer would never end.
    base::check_may_block();
    auto pending = std::make_shared<PendingAnswer>();
    auto answer = pending->future();
    m_queue.post([this, pending = std::move(pending), show_dialog = std::move(show_dialog)] {
        pending->answer(show_dialog(m_owner(), m_open));
    });
    return answer.get();
}

std::optional<std::filesystem::path> FileDialogs::choose_open_file(const FileFilter& filter) {
    return ask(
        [filter](HWND owner, std::vector<IFileDialog*>& open) { return show_open(filter, owner, open); });
}

std::optional<std::filesystem::path> FileDialogs::choose_save_file(const std::string& proposed_name) {
    return ask([proposed_name](HWND owner, std::vector<IFileDialog*>& open) {
        return show_save(proposed_name, owner, open);
    });
}

void FileDialogs::close_all() {
    // Each closed dialog's Show returns, and its waiting thread gets nothing.
    auto open = m_open;
    for (IFileDialog* dialog : open)
        dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
}

} // namespace quillory::platform::win32
