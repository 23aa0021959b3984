#pragma once

// The thread that made the environment (the host's window thread, a single-threaded apartment) owns
// every object, as WebView2's do. Work the runtime does later, as completions and events, is posted
// to that thread's message loop through a hidden window, and so are the test's commands.

#include <windows.h>

#include <functional>
#include <string>

namespace stand_in {

// The stand-in's own module, for its window classes.
HINSTANCE module_instance();

// On the window's thread, when the environment is made.
void start_loop();
// Any thread: runs the work on the window's thread, in the order posted.
void post(std::function<void()> work);

// False, with a fault reported, when a method of the runtime is called from another thread.
bool on_window_thread(const char* method);

} // namespace stand_in

// The first line of every method of the runtime: a call from another thread fails as it does in
// WebView2.
#define STAND_IN_ON_WINDOW_THREAD()                                                                          \
    if (!::stand_in::on_window_thread(__func__))                                                             \
    return RPC_E_WRONG_THREAD

// The same, for an object that Close ends: a call after it fails as WebView2's do.
#define STAND_IN_OPEN()                                                                                      \
    STAND_IN_ON_WINDOW_THREAD();                                                                             \
    if (m_closed)                                                                                            \
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
