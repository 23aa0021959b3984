// What Win32 says of the program's window, asked from another process as any program could:
//   window_probe geometry        its frame, its client area, the web view's child window, the colour
//                                at the centre of the client area, and the screen, as JSON
//   window_probe resize W H      asks for an outer size, then answers the client size it got
//   window_probe show minimize|restore
//   window_probe switch          what Alt+Tab away and back does: a window of the probe's own takes the
//                                foreground, then the program's window; answers whether it got it back
//   window_probe close           what the close button does: WM_CLOSE
//   window_probe hang            waits for ever (keeps Wine's server up between runs)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND main_window() {
    for (int tries = 0; tries < 600; ++tries) {
        if (HWND window = FindWindowW(nullptr, L"Quillory"))
            return window;
        Sleep(100);
    }
    std::fprintf(stderr, "window_probe: no window titled Quillory\n");
    std::exit(1);
}

std::string rect_json(const RECT& rect) {
    return "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]";
}

int geometry(HWND window) {
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::string view = "null";
    bool view_visible = false;
    if (HWND child = FindWindowExW(window, nullptr, L"StandInRuntimeWebView", nullptr)) {
        RECT bounds;
        GetWindowRect(child, &bounds);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
        view = rect_json(bounds);
        view_visible = IsWindowVisible(child) != FALSE;
    }
    HDC screen = GetDC(nullptr);
    COLORREF centre = GetPixel(screen, origin.x + client.right / 2, origin.y + client.bottom / 2);
    ReleaseDC(nullptr, screen);
    std::printf("{\"frame\":%s,\"client\":[%ld,%ld],\"origin\":[%ld,%ld],\"view\":%s,\"view_visible\":%s,"
                "\"centre\":[%d,%d,%d],\"screen\":[%d,%d],\"dpi\":%u,\"system_dpi\":%u,\"iconic\":%s}\n",
                rect_json(frame).c_str(), client.right, client.bottom, origin.x, origin.y, view.c_str(),
                view_visible ? "true" : "false", GetRValue(centre), GetGValue(centre), GetBValue(centre),
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetDpiForWindow(window),
                GetDpiForSystem(), IsIconic(window) ? "true" : "false");
    return 0;
}

// Runs the probe's messages until the foreground is `window`, for at most ten seconds.
bool foreground_becomes(HWND window) {
    for (int tries = 0; tries < 200; ++tries) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (GetForegroundWindow() == window)
            return true;
        Sleep(50);
    }
    return false;
}

int switch_away_and_back(HWND window) {
    HWND other = CreateWindowExW(0, L"STATIC", L"Elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    bool away = foreground_becomes(other);
    SetForegroundWindow(window);
    bool back = foreground_becomes(window);
    DestroyWindow(other);
    std::printf("{\"away\":%s,\"back\":%s}\n", away ? "true" : "false", back ? "true" : "false");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Sizes as the window has them, not as a scaled view of them for a program unaware of scales.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc >= 2 && std::wcscmp(argv[1], L"hang") == 0) {
        Sleep(INFINITE);
        return 0;
    }
    HWND window = main_window();
    if (argc >= 2 && std::wcscmp(argv[1], L"geometry") == 0)
        return geometry(window);
    if (argc >= 4 && std::wcscmp(argv[1], L"resize") == 0) {
        SetWindowPos(window, nullptr, 0, 0, _wtoi(argv[2]), _wtoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(window, &client);
        std::printf("[%ld,%ld]\n", client.right, client.bottom);
        return 0;
    }
    if (argc >= 3 && std::wcscmp(argv[1], L"show") == 0) {
        ShowWindow(window, std::wcscmp(argv[2], L"minimize") == 0 ? SW_MINIMIZE : SW_RESTORE);
        return 0;
    }
    if (argc >= 2 && std::wcscmp(argv[1], L"switch") == 0)
        return switch_away_and_back(window);
    if (argc >= 2 && std::wcscmp(argv[1], L"close") == 0)
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    std::fprintf(stderr, "usage: window_probe geometry|resize W H|show minimize|restore|switch|close|hang\n");
    return 2;
}
