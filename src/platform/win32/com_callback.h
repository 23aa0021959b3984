/*
 * Lets a lambda serve as a COM handler. The make function wraps it in a heap object and returns
 * the owning pointer; the runtime, once given that pointer, calls Invoke, which runs the stored
 * function and hands its HRESULT back. When the last reference is released the object deletes
 * itself, and the function's captures go with it. The aliases at the end tie an interface to its
 * IID and argument types.
 */
#pragma once

// The host's side of a WebView2 completion or event handler: a COM object with an atomic reference
// count that passes each Invoke on to one function. The runtime holds its own references for as long
// as it may call; the function must not outlive what it captures, so a window's handlers capture a
// weak reference to it.

#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"

#include <functional>
#include <utility>

namespace quillory::platform::win32 {

// Args must match the parameters of the interface's own Invoke, in order, or the override does not
// compile. The IID has no such check: one from another interface would compile, and QueryInterface
// would then refuse the right interface. Passing this class as Derived lets Release delete it as
// its real type.
template <typename Interface, const IID& interface_id, typename... Args>
class ComCallback final
    : public ComObject<ComCallback<Interface, interface_id, Args...>, Interface, interface_id> {
  public:
    using Function = std::function<HRESULT(Args...)>;

    // The count starts at 1 for the maker, so adopt takes that reference over as it is. With
    // retain it would be 2, and the owner's single Release would leave the object alive.
    static ComPtr<Interface> make(Function function) {
        return ComPtr<Interface>::adopt(new ComCallback(std::move(function)));
    }

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function(args...); }

  private:
    // Private, so objects come from make and live on the heap, as the delete in Release requires.
    explicit ComCallback(Function function) : m_function(std::move(function)) {}

    Function m_function;
};

using EnvironmentCompleted = ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                         IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                         HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted = ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                        HRESULT, ICoreWebView2Controller*>;
using ScriptAdded =
    ComCallback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ScriptExecuted = ComCallback<ICoreWebView2ExecuteScriptCompletedHandler,
                                   IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using NavigationStarting =
    ComCallback<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompleted = ComCallback<ICoreWebView2NavigationCompletedEventHandler,
                                        IID_ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                        ICoreWebView2NavigationCompletedEventArgs*>;
using NewWindowRequested =
    ComCallback<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using DownloadStarting =
    ComCallback<ICoreWebView2DownloadStartingEventHandler, IID_ICoreWebView2DownloadStartingEventHandler,
                ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>;
using DownloadStateChanged =
    ComCallback<ICoreWebView2StateChangedEventHandler, IID_ICoreWebView2StateChangedEventHandler,
                ICoreWebView2DownloadOperation*, IUnknown*>;
using WebMessageReceived =
    ComCallback<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
                ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ProcessFailed =
    ComCallback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

} // namespace quillory::platform::win32
