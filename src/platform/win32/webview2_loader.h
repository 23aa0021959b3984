#pragma once

// Loads a WebView2 runtime without Microsoft's loader library: the runtime's own library is loaded
// and its environment made through its entry point, with the program's options and a data folder of
// its own. Everything here runs on the main thread with COM initialised as a single-threaded
// apartment, and waits for the runtime's answers by running the thread's messages, so the window
// that is already shown keeps painting.

#include "base/result.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"
#include "platform/win32/webview2_runtime.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace quillory::platform::win32 {

// Where the web view keeps cookies and site storage: a folder of the user's named after the program's
// identifier, under the local application data folder. Without one the web view would write beside
// the program, which an installed program may not. Nothing when the system knows no such folder.
std::optional<std::filesystem::path> web_view_data_folder();

// Tells the runtime the window's colour for the time before the web view exists, through the variable
// WebView2 reads as it starts. A data folder still held by the browser processes of a copy that has just
// ended fails creation for a moment: it is tried again a few times before the failure is final.
base::Result<ComPtr<ICoreWebView2Environment>>
create_webview2_environment(const WebView2Runtime& runtime,
                            const std::optional<std::filesystem::path>& data_folder);

// The web view of `parent`, which must outlive it.
base::Result<ComPtr<ICoreWebView2Controller>>
create_webview2_controller(ICoreWebView2Environment& environment, HWND parent);

// Runs the thread's messages until `answered` holds. An error when the loop is asked to end first; the
// request to end is left for the program's own loop.
base::Result<void> run_messages_until(const std::function<bool()>& answered);

} // namespace quillory::platform::win32
