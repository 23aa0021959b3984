// A stand-in for the program on Windows, as far as one running copy goes: claims as the program does;
// a later start ends with 0 once it has handed over, the first copy shows a window of the main window's
// class that answers the hand-over, until it is ended from outside.

#include "config/product.h"
#include "platform/win32/main_window.h"
#include "platform/win32/single_instance.h"

#include <string>

using quillory::platform::win32::SingleInstance;

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (auto answer = quillory::platform::win32::answer_hand_over(window, message))
        return *answer;
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

int main() {
    auto instance = SingleInstance::claim(std::string(quillory::config::identifier));
    if (!instance)
        return 101;
    if (instance->outcome() == SingleInstance::Outcome::handed_over)
        return 0;
    WNDCLASSW type{};
    type.lpfnWndProc = window_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = quillory::platform::win32::main_window_class;
    RegisterClassW(&type);
    CreateWindowW(type.lpszClassName, L"Quillory", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                  nullptr, type.hInstance, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
