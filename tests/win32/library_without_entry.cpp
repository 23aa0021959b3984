// A library that loads like any other but is no WebView2 runtime: it has not the runtime's entry point.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
