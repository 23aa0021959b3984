/*
 * Keeps the host's settings as an array of switches, indexed by Switch, and a user agent text. One
 * get and one put serve whichever switch they are given, and report turns the current values into
 * a JSON object keyed by setting name.
 */
#include "settings.h"

#include "text.h"

namespace stand_in {

nlohmann::json Settings::report() const {
    // The order must follow the values of Switch, since one index picks both the name and the
    // switch. A new switch needs its name at the same place, or values would be reported under the
    // wrong names.
    static constexpr const char* names[switch_count] = {"IsScriptEnabled",
                                                        "IsWebMessageEnabled",
                                                        "AreDefaultScriptDialogsEnabled",
                                                        "IsStatusBarEnabled",
                                                        "AreDevToolsEnabled",
                                                        "AreDefaultContextMenusEnabled",
                                                        "AreHostObjectsAllowed",
                                                        "IsZoomControlEnabled",
                                                        "IsBuiltInErrorPageEnabled",
                                                        "AreBrowserAcceleratorKeysEnabled"};
    nlohmann::json report = {{"UserAgent", utf8(m_user_agent)}};
    for (int which = 0; which < switch_count; ++which)
        report[names[which]] = m_switches[which];
    return report;
}

HRESULT Settings::get(Switch which, BOOL* value) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(value, m_switches[which]);
}

HRESULT Settings::put(Switch which, BOOL value) {
    STAND_IN_ON_WINDOW_THREAD();
    // Stored as true or false, so 1 and -1 read back alike.
    m_switches[which] = value != FALSE;
    return S_OK;
}

HRESULT Settings::get_UserAgent(LPWSTR* value) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(value, m_user_agent);
}

// Null is accepted like empty text and gives S_OK, so a user agent once set can be replaced but
// not cleared here.
HRESULT Settings::put_UserAgent(LPCWSTR value) {
    STAND_IN_ON_WINDOW_THREAD();
    // Empty leaves it as it is.
    if (value != nullptr && *value != L'\0')
        m_user_agent = value;
    return S_OK;
}

} // namespace stand_in
