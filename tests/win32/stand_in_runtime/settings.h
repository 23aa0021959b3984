/*
 * Holds the web view's on/off switches and its user agent behind the COM getters and setters a
 * host calls. The switches live in one bool array indexed by the private Switch enum, and the BOOL
 * accessors only pass their enumerator on to the shared get and put. WebView owns the object, asks
 * it whether messages may be delivered, and places its report inside the view's own.
 */
#pragma once

// The web view's settings, with WebView2's defaults: every switch on, and a user agent of its own.

#include "com_object.h"

#include "platform/win32/webview2.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace stand_in {

inline constexpr wchar_t default_user_agent[] =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    L"Safari/537.36 Edg/131.0.0.0 StandInRuntime";

// ICoreWebView2Settings3 derives from the two earlier settings interfaces, so one object can serve
// all three identifiers listed here.
class Settings final : public ComObject<ICoreWebView2Settings3, IID_ICoreWebView2Settings,
                                        IID_ICoreWebView2Settings2, IID_ICoreWebView2Settings3> {
  public:
    Settings() : ComObject("Settings") {}
    // WebView::receive_message asks this for each message and reports it as not delivered when the
    // switch is off.
    bool web_messages_enabled() const { return m_switches[web_messages]; }
    nlohmann::json report() const;

    // The accessor pairs below differ only in the enumerator they pass. A wrong one would still
    // compile and would silently read or change another switch.
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override { return get(scripts, value); }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override { return put(scripts, value); }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override {
        return get(web_messages, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override {
        return put(web_messages, value);
    }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) override {
        return get(script_dialogs, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override {
        return put(script_dialogs, value);
    }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override { return get(status_bar, value); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return put(status_bar, value); }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override { return get(dev_tools, value); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return put(dev_tools, value); }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) override {
        return get(context_menus, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
        return put(context_menus, value);
    }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) override {
        return get(host_objects, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override {
        return put(host_objects, value);
    }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override {
        return get(zoom_control, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
        return put(zoom_control, value);
    }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) override {
        return get(error_page, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override {
        return put(error_page, value);
    }
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override {
        return get(accelerator_keys, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
        return put(accelerator_keys, value);
    }

  private:
    // The enumerators are indexes into m_switches: scripts is 0, accelerator_keys is 9, and so
    // switch_count comes out as 10. It must stay last, because it gives the array its size.
    enum Switch {
        scripts,
        web_messages,
        script_dialogs,
        status_bar,
        dev_tools,
        context_menus,
        host_objects,
        zoom_control,
        error_page,
        accelerator_keys,
        switch_count
    };
    HRESULT get(Switch which, BOOL* value);
    HRESULT put(Switch which, BOOL value);

    // One true for each enumerator before switch_count. A switch added without another true here
    // would start as false, since an array fills missing initialisers with zero.
    std::array<bool, switch_count> m_switches{true, true, true, true, true, true, true, true, true, true};
    std::wstring m_user_agent = default_user_agent;
};

} // namespace stand_in
