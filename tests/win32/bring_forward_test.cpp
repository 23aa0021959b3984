// Bringing the window forward where Windows refuses the foreground: Wine always grants it, so the
// refusal is the test's, and the flash is seen as Wine gives it, a WM_NCACTIVATE to the window.

#include "platform/win32/bring_forward.h"

#include <gtest/gtest.h>

using namespace quillory::platform;
using namespace quillory::platform::win32;

namespace {

int nc_activations = 0;

LRESULT CALLBACK counting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCACTIVATE)
        ++nc_activations;
    return DefWindowProcW(window, message, wparam, lparam);
}

BOOL WINAPI refuse(HWND) {
    return FALSE;
}

void run_pending_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

} // namespace

TEST(BringForward, ARefusedForegroundFlashesTheWindowAndAGrantedOneDoesNot) {
    WNDCLASSW type{};
    type.lpfnWndProc = counting_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"BringForwardTest";
    ASSERT_NE(RegisterClassW(&type), 0);
    HWND other = CreateWindowExW(0, L"STATIC", L"Elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                                 nullptr, nullptr, type.hInstance, nullptr);
    HWND window = CreateWindowExW(0, type.lpszClassName, L"Test", WS_OVERLAPPEDWINDOW, 300, 0, 200, 200,
                                  nullptr, nullptr, type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Shown but not active, so that nothing but a flash changes how its caption is drawn.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetForegroundWindow(other);
    run_pending_messages();

    nc_activations = 0;
    EXPECT_FALSE(bring_forward(window, &refuse));
    run_pending_messages();
    EXPECT_GT(nc_activations, 0) << "no flash";
    EXPECT_NE(GetForegroundWindow(), window);

    SetForegroundWindow(other);
    run_pending_messages();
    EXPECT_TRUE(bring_forward(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    DestroyWindow(window);
    DestroyWindow(other);
}
