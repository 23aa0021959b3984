/*
 * Makes controllers for the host and keeps track of the newest. A call from the wrong thread or
 * with bad arguments fails at once; otherwise it returns S_OK and the outcome reaches the handler
 * later through post, unless QUILLORY_STAND_IN_FAIL picks the case with no answer.
 */
#include "environment.h"

#include "control_channel.h"
#include "loop.h"
#include "text.h"

#include <cstdlib>
#include <cstring>

namespace stand_in {

namespace {

// Holds no reference, so it does not show up in the counts; it relies on objects never being
// freed.
Controller* latest = nullptr;

bool told_to_fail(const char* what) {
    const char* fail = std::getenv("QUILLORY_STAND_IN_FAIL");
    return fail != nullptr && std::strcmp(fail, what) == 0;
}

} // namespace

Controller* current_controller() {
    return latest;
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    STAND_IN_ON_WINDOW_THREAD();
    if (handler == nullptr)
        return E_POINTER;
    // HWND_MESSAGE is a constant, not a window, so IsWindow would turn it away.
    if (parent != HWND_MESSAGE && !IsWindow(parent))
        return E_INVALIDARG;
    watch_host_object(handler);
    auto done = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    if (told_to_fail("controller")) {
        post([done] { done->Invoke(E_FAIL, nullptr); });
        return S_OK;
    }
    // As a browser process that never comes up: no answer, and the handler is held to the end.
    if (told_to_fail("controller_answer")) {
        new Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(std::move(done));
        return S_OK;
    }
    auto controller = Ref<Controller>::adopt(new Controller(this, parent, m_background));
    // Set before the event goes out, so a command sent in reply finds this controller.
    latest = controller.get();
    send_event({{"event", "controller"}, {"parent", reinterpret_cast<std::uintptr_t>(parent)}});
    post([done, controller] { done->Invoke(S_OK, controller.get()); });
    return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(version, L"131.0.2903.70");
}

} // namespace stand_in
