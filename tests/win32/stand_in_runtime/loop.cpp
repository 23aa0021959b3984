/*
 * Carries work to the window's thread through a message-only window. post sends the address of a
 * heap copy of the work, and loop_procedure runs and frees it there. Nothing runs unless the host
 * pumps messages on that thread.
 */
#include "loop.h"

#include "ledger.h"

#include <atomic>
#include <memory>

// The linker places this symbol at the module's load address, which is also its HINSTANCE, so it
// stands for this DLL and not the host's program.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace stand_in {

namespace {

constexpr UINT work_message = WM_APP + 1;
HWND loop_window = nullptr;
std::atomic<DWORD> window_thread{0};

LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == work_message) {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

HINSTANCE module_instance() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

void start_loop() {
    // A later environment keeps the first one's window and thread.
    if (loop_window != nullptr)
        return;
    window_thread = GetCurrentThreadId();
    WNDCLASSW type{};
    type.lpfnWndProc = loop_procedure;
    type.hInstance = module_instance();
    type.lpszClassName = L"StandInRuntimeLoop";
    RegisterClassW(&type);
    loop_window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  type.hInstance, nullptr);
}

void post(std::function<void()> work) {
    auto* posted = new std::function<void()>(std::move(work));
    // The message owns the work only if it was posted; otherwise the work is freed here without
    // running.
    if (loop_window == nullptr ||
        !PostMessageW(loop_window, work_message, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

bool on_window_thread(const char* method) {
    if (GetCurrentThreadId() == window_thread)
        return true;
    report_fault(std::string(method) + " called from a thread other than the window's");
    return false;
}

} // namespace stand_in
