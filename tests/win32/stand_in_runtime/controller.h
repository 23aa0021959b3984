#pragma once

// The controller: the web view's child window in the host's window, painted in the default
// background colour (no page ever paints over it), placed by put_Bounds, shown and hidden by
// put_IsVisible. The test hears what the host set through the state command.

#include "com_object.h"
#include "web_view.h"

#include "platform/win32/webview2.h"

#include <nlohmann/json.hpp>

namespace stand_in {

class Controller final
    : public ComObject<ICoreWebView2Controller2, IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2> {
  public:
    // Makes the child window at once, as WebView2 does before CreateCoreWebView2Controller returns.
    Controller(ICoreWebView2Environment* environment, HWND parent, COREWEBVIEW2_COLOR background);
    WebView* web_view() const { return m_web_view.get(); }
    nlohmann::json report() const;

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
    // The events for zoom, focus and accelerator keys are not offered: adding or removing a
    // handler gives E_NOTIMPL and the token is left unwritten.
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
    // Accepted without any effect.
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override;
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;

  private:
    // Static because Windows calls it as a plain function; it gets the object from the window's
    // user data.
    static LRESULT CALLBACK child_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void on_last_release() override;
    void paint(HWND window) const;

    Ref<ICoreWebView2Environment> m_environment;
    Ref<WebView> m_web_view;
    HWND m_parent;
    HWND m_child = nullptr;
    RECT m_bounds{};
    bool m_visible = true;
    double m_zoom = 1.0;
    // White, WebView2's default, unless the host set WEBVIEW2_DEFAULT_BACKGROUND_COLOR before the
    // environment was made.
    COREWEBVIEW2_COLOR m_background;
    int m_focus_moves = 0;
    bool m_closed = false;
};

} // namespace stand_in
