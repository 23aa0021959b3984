/*
 * Runs a main loop on the thread that calls run() and lets other threads play page and user
 * against it. Page calls, menu choices, scripts and window closing become tasks in m_queue, run
 * one at a time in order; dialogs instead block their caller until an answer is queued. What the
 * program asks for is recorded, and the accessors return copies. One mutex guards the queue,
 * windows and records, and one condition variable serves every kind of wait, so each waiter tests
 * its own condition again after a notify.
 */
#include "platform/headless/headless_platform.h"

#include "config/settings.h"
#include "config/window_label.h"

namespace quillory::platform::headless {

class HeadlessPlatform::HeadlessWindow final : public Window {
  public:
    HeadlessWindow(HeadlessPlatform& platform, std::string label)
        : m_platform(platform), m_label(std::move(label)) {}

    const std::string& label() const override { return m_label; }

    bool evaluate_script(std::string script) override {
        // m_closed is read and the task queued under one lock, so a close cannot fall between the
        // two. The push is written out because post_to_main() would lock the same non-recursive
        // mutex again.
        std::lock_guard lock(m_platform.m_mutex);
        if (m_closed)
            return false;
        // The window may be gone by the time the loop gets here, so the task holds no pointer to it.
        m_platform.m_queue.push_back(
            [platform = &m_platform, label = m_label, script = std::move(script)]() mutable {
                platform->record_script(label, std::move(script));
            });
        m_platform.m_changed.notify_all();
        return true;
    }

    // Unlike scripts, operations are counted at once on the calling thread, and a closed window
    // still counts them.
    void remember_user_action() override {
        m_platform.record_operation(m_label, &WindowOperations::user_actions);
    }
    void unminimize_and_focus() override { m_platform.record_operation(m_label, &WindowOperations::focuses); }
    void start_dragging() override { m_platform.record_operation(m_label, &WindowOperations::drags); }
    void toggle_maximize() override {
        m_platform.record_operation(m_label, &WindowOperations::maximize_toggles);
    }

    // Guarded by the platform's mutex.
    bool m_closed = false;

  private:
    HeadlessPlatform& m_platform;
    std::string m_label;
};

HeadlessPlatform::HeadlessPlatform() = default;
HeadlessPlatform::~HeadlessPlatform() = default;

base::Result<void> HeadlessPlatform::run(std::function<base::Result<void>()> setup,
                                         std::function<void()> on_exit) {
    if (auto result = setup(); !result)
        return {};
    {
        std::lock_guard lock(m_mutex);
        // Set only after setup, so a test released by wait_until_running() finds what setup made.
        m_running = true;
        m_changed.notify_all();
    }
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_quit || !m_queue.empty(); });
            // Quitting ends the loop only once the queue is empty. With a close and then a script
            // queued, the close sets m_quit, the script still runs, and the next pass breaks here.
            if (m_queue.empty())
                break;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs without the lock, since tasks such as the one from close_window() take the mutex
        // themselves and would deadlock.
        work();
    }
    on_exit();
    return {};
}

base::Result<void> HeadlessPlatform::create_main_window(MainWindowOptions options) {
    std::lock_guard lock(m_mutex);
    m_main_options = std::move(options);
    // A second call replaces the window under this label; holders of the earlier one keep it alive
    // through their shared_ptr.
    m_windows[std::string(config::main_window_label)] =
        std::make_shared<HeadlessWindow>(*this, std::string(config::main_window_label));
    return {};
}

std::shared_ptr<Window> HeadlessPlatform::find_window(std::string_view label) {
    std::lock_guard lock(m_mutex);
    // The map compares with std::less<>, so a string_view is looked up without building a string.
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second;
}

void HeadlessPlatform::post_to_main(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(work));
    m_changed.notify_all();
}

void HeadlessPlatform::set_call_handler(std::function<void(PageCall)> handler) {
    // Stored without the mutex and read on the loop's thread, so it has to be set before the first
    // call is posted.
    m_call_handler = std::move(handler);
}

void HeadlessPlatform::set_menu_handler(std::function<void(const std::string&)> handler) {
    m_menu_handler = std::move(handler);
}

// The queue passed in is one of the answer members, so it is touched only under the lock. The wait
// has no time-out. An empty optional in the queue is an answer too and is passed on like a path.
std::optional<std::filesystem::path>
HeadlessPlatform::wait_dialog_answer(std::deque<std::optional<std::filesystem::path>>& queue) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !queue.empty(); });
    auto answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// The request is recorded and announced first and the lock let go, so a test can see it and then
// queue the answer. Called on the loop's thread, this holds up the queued tasks until an answer
// comes.
std::optional<std::filesystem::path> HeadlessPlatform::choose_open_file(const FileFilter& filter) {
    {
        std::lock_guard lock(m_mutex);
        m_open_requests.push_back(filter);
        m_changed.notify_all();
    }
    return wait_dialog_answer(m_open_answers);
}

std::optional<std::filesystem::path> HeadlessPlatform::choose_save_file(const std::string& proposed_name) {
    {
        std::lock_guard lock(m_mutex);
        m_save_requests.push_back(proposed_name);
        m_changed.notify_all();
    }
    return wait_dialog_answer(m_save_answers);
}

void HeadlessPlatform::open_in_browser(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_browser_urls.push_back(url);
}

base::Result<void> HeadlessPlatform::reveal_file(const std::filesystem::path& file) {
    std::lock_guard lock(m_mutex);
    // A refused file is not recorded, so revealed_files() lists only those that were accepted.
    if (m_reveal_error)
        return base::Error{*m_reveal_error};
    m_revealed_files.push_back(file);
    return {};
}

std::future<Answer> HeadlessPlatform::call(std::string window_label, std::string page_url, std::string name,
                                           nlohmann::json args) {
    // std::function needs a copyable callable and std::promise can only be moved, hence the
    // shared_ptr. A page call may be answered once: a second set_value() throws, and if the
    // callback is destroyed unused the future reports a broken promise.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    PageCall page_call{std::move(window_label), std::move(page_url), std::move(name), std::move(args),
                       [promise](Answer answer) { promise->set_value(std::move(answer)); }};
    post_to_main(
        [this, page_call = std::move(page_call)]() mutable { m_call_handler(std::move(page_call)); });
    return future;
}

std::future<Answer> HeadlessPlatform::call(std::string name, nlohmann::json args) {
    return call(std::string(config::main_window_label), std::string(config::frontend_origin) + "/",
                std::move(name), std::move(args));
}

void HeadlessPlatform::activate_menu_item(std::string id) {
    post_to_main([this, id = std::move(id)] { m_menu_handler(id); });
}

// Closing is a task like the others, so scripts and calls queued earlier run first. An unknown
// label, or a second close of the same window, changes nothing.
void HeadlessPlatform::close_window(const std::string& label) {
    post_to_main([this, label] {
        std::lock_guard lock(m_mutex);
        auto found = m_windows.find(label);
        if (found == m_windows.end())
            return;
        // Code still holding the shared_ptr gets false from evaluate_script() from here on.
        found->second->m_closed = true;
        m_windows.erase(found);
        // No notify is needed: this runs on the loop's own thread, which tests m_quit before it
        // waits again.
        if (m_windows.empty())
            m_quit = true;
    });
}

void HeadlessPlatform::queue_open_answer(std::optional<std::filesystem::path> answer) {
    std::lock_guard lock(m_mutex);
    m_open_answers.push_back(std::move(answer));
    m_changed.notify_all();
}

void HeadlessPlatform::queue_save_answer(std::optional<std::filesystem::path> answer) {
    std::lock_guard lock(m_mutex);
    m_save_answers.push_back(std::move(answer));
    m_changed.notify_all();
}

// Returned by value, since the member may grow as soon as the lock is released.
std::vector<FileFilter> HeadlessPlatform::open_requests() const {
    std::lock_guard lock(m_mutex);
    return m_open_requests;
}

std::vector<std::string> HeadlessPlatform::save_requests() const {
    std::lock_guard lock(m_mutex);
    return m_save_requests;
}

std::vector<std::string> HeadlessPlatform::scripts(const std::string& label) const {
    std::lock_guard lock(m_mutex);
    auto found = m_scripts.find(label);
    return found == m_scripts.end() ? std::vector<std::string>{} : found->second;
}

bool HeadlessPlatform::wait_for_scripts(const std::string& label, std::size_t count,
                                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The count is a total since the start, not from this call: with 2 scripts recorded, a count
    // of 3 waits for one more. The condition is tested before waiting, so earlier scripts are not
    // missed.
    return m_changed.wait_for(lock, timeout, [&] {
        auto found = m_scripts.find(label);
        return found != m_scripts.end() && found->second.size() >= count;
    });
}

std::vector<std::string> HeadlessPlatform::browser_urls() const {
    std::lock_guard lock(m_mutex);
    return m_browser_urls;
}

std::vector<std::filesystem::path> HeadlessPlatform::revealed_files() const {
    std::lock_guard lock(m_mutex);
    return m_revealed_files;
}

void HeadlessPlatform::refuse_reveals(std::string error_text) {
    std::lock_guard lock(m_mutex);
    m_reveal_error = std::move(error_text);
}

std::optional<MainWindowOptions> HeadlessPlatform::main_window_options() const {
    std::lock_guard lock(m_mutex);
    return m_main_options;
}

HeadlessPlatform::WindowOperations HeadlessPlatform::operations(const std::string& label) const {
    std::lock_guard lock(m_mutex);
    auto found = m_operations.find(label);
    return found == m_operations.end() ? WindowOperations{} : found->second;
}

// m_running is not reset when the loop ends, so this succeeds afterwards too.
bool HeadlessPlatform::wait_until_running(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_running; });
}

void HeadlessPlatform::record_script(const std::string& label, std::string script) {
    std::lock_guard lock(m_mutex);
    m_scripts[label].push_back(std::move(script));
    m_changed.notify_all();
}

// The member pointer picks the field to raise, so one method serves all four operations. A label
// not seen before starts with zeroed counts.
void HeadlessPlatform::record_operation(const std::string& label, int WindowOperations::*counter) {
    std::lock_guard lock(m_mutex);
    ++(m_operations[label].*counter);
    m_changed.notify_all();
}

} // namespace quillory::platform::headless
