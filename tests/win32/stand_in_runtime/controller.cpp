/*
 * Plays the WebView2 controller with a real but empty child window: what the host sets is stored
 * and applied to that window, and report gives the stored state back for the test to read. The
 * window finds its controller through a pointer stored at creation, which is how paint messages
 * reach paint. Close takes the window down and drops the web view and the environment;
 * on_last_release does the same for a controller that was not closed.
 */
#include "controller.h"

#include "control_channel.h"
#include "ledger.h"
#include "loop.h"
#include "text.h"

namespace stand_in {

namespace {

constexpr wchar_t child_class[] = L"StandInRuntimeWebView";

} // namespace

// The environment is shared, but the web view is adopted: a new object already carries its first
// reference, and sharing it would leave one too many.
Controller::Controller(ICoreWebView2Environment* environment, HWND parent, COREWEBVIEW2_COLOR background)
    : ComObject("Controller"), m_environment(Ref<ICoreWebView2Environment>::share(environment)),
      m_web_view(Ref<WebView>::adopt(new WebView(environment))), m_parent(parent), m_background(background) {
    // A class name can be registered only once per module, so the static runs this for the first
    // controller alone.
    static const bool registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = child_procedure;
        type.hInstance = module_instance();
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.lpszClassName = child_class;
        return RegisterClassW(&type) != 0;
    }();
    (void)registered;
    // The window has no size until put_Bounds. The last argument hands this controller to
    // child_procedure.
    m_child = CreateWindowExW(0, child_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              parent, nullptr, module_instance(), this);
}

nlohmann::json Controller::report() const {
    nlohmann::json background = {m_background.A, m_background.R, m_background.G, m_background.B};
    return {{"bounds", {m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom}},
            {"visible", m_visible},
            {"background", background},
            {"zoom", m_zoom},
            {"focus_moves", m_focus_moves},
            {"controller_closed", m_closed}};
}

LRESULT CALLBACK Controller::child_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE carries the pointer given to CreateWindowExW. Messages that come before it find
    // no controller, hence the null check before painting.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* controller = reinterpret_cast<Controller*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Claims the erase as done, so that paint alone decides whether anything is drawn.
    if (message == WM_ERASEBKGND)
        return 1;
    if (message == WM_PAINT && controller != nullptr) {
        controller->paint(window);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Controller::paint(HWND window) const {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even when nothing is filled: they validate the region, and
    // without them Windows would keep sending WM_PAINT.
    HDC context = BeginPaint(window, &paint);
    // A transparent background leaves whatever the host painted beneath.
    if (m_background.A == 255) {
        HBRUSH brush = CreateSolidBrush(RGB(m_background.R, m_background.G, m_background.B));
        FillRect(context, &paint.rcPaint, brush);
        DeleteObject(brush);
    }
    EndPaint(window, &paint);
}

void Controller::on_last_release() {
    if (!m_closed)
        Close();
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
    STAND_IN_OPEN();
    return give_value(visible, m_visible ? TRUE : FALSE);
}

HRESULT Controller::put_IsVisible(BOOL visible) {
    STAND_IN_OPEN();
    m_visible = visible != FALSE;
    ShowWindow(m_child, m_visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
    STAND_IN_OPEN();
    return give_value(bounds, m_bounds);
}

HRESULT Controller::put_Bounds(RECT bounds) {
    STAND_IN_OPEN();
    m_bounds = bounds;
    // MoveWindow wants a size, not the far corner: left 10 and right 410 give a width of 400.
    MoveWindow(m_child, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               TRUE);
    return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoom) {
    STAND_IN_OPEN();
    return give_value(zoom, m_zoom);
}

HRESULT Controller::put_ZoomFactor(double zoom) {
    STAND_IN_OPEN();
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(zoom > 0))
        return E_INVALIDARG;
    m_zoom = zoom;
    return S_OK;
}

HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
    STAND_IN_OPEN();
    // Checked before anything is stored, so a bad zoom leaves the bounds as they were too.
    if (!(zoom > 0))
        return E_INVALIDARG;
    m_zoom = zoom;
    return put_Bounds(bounds);
}

// The parent keeps the keyboard until the host hands it on, as WebView2's does: the test hears of
// each hand-over.
HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    STAND_IN_OPEN();
    if (reason < COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ||
        reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
        return E_INVALIDARG;
    SetFocus(m_child);
    ++m_focus_moves;
    send_event({{"event", "focus"}, {"reason", static_cast<int>(reason)}, {"moves", m_focus_moves}});
    return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
    STAND_IN_OPEN();
    return give_value(parent, m_parent);
}

HRESULT Controller::put_ParentWindow(HWND parent) {
    STAND_IN_OPEN();
    // HWND_MESSAGE is a special value and not a real window, so IsWindow alone would refuse it.
    if (parent != HWND_MESSAGE && !IsWindow(parent))
        return E_INVALIDARG;
    m_parent = parent;
    SetParent(m_child, parent);
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
    STAND_IN_OPEN();
    return S_OK;
}

HRESULT Controller::Close() {
    STAND_IN_OPEN();
    m_closed = true;
    DestroyWindow(m_child);
    m_child = nullptr;
    // The host may still hold references to the web view, so it is told to close and not left to
    // its last release. After the reset web_view() gives null, which the test's commands check
    // for.
    m_web_view->close();
    m_web_view.reset();
    m_environment.reset();
    note_controller_closed();
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** web_view) {
    STAND_IN_OPEN();
    if (web_view == nullptr)
        return E_POINTER;
    *web_view = m_web_view.get();
    m_web_view->AddRef();
    return S_OK;
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
    STAND_IN_OPEN();
    return give_value(color, m_background);
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
    STAND_IN_OPEN();
    // Only opaque or fully transparent, as documented.
    if (color.A != 0 && color.A != 255)
        return E_INVALIDARG;
    m_background = color;
    // Storing the colour draws nothing by itself; this brings on the WM_PAINT that uses it.
    InvalidateRect(m_child, nullptr, TRUE);
    return S_OK;
}

} // namespace stand_in
