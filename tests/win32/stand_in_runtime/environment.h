#pragma once

// The environment the entry point makes, and the controllers it makes in turn. The test's commands
// go to the web view of the last controller made.

#include "com_object.h"
#include "controller.h"

#include "platform/win32/webview2.h"

namespace stand_in {

class Environment final : public ComObject<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
  public:
    // The colour the runtime paints its web views in until the host sets one.
    explicit Environment(COREWEBVIEW2_COLOR background)
        : ComObject("Environment"), m_background(background) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                        IUnknown**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
        return E_NOTIMPL;
    }

  private:
    void on_last_release() override { note_environment_released(); }

    COREWEBVIEW2_COLOR m_background;
};

// The controller the test's commands are for; null before the first.
Controller* current_controller();

} // namespace stand_in
