/*
 * Gets activation tokens from a Wayland compositor and spends them to bring a surface forward.
 * Construction lists the compositor's globals through a private event queue and binds
 * xdg-activation and one seat, whose capabilities decide whether a pointer and a keyboard are
 * listened to. Button and key presses leave their serial in m_press_serial, which new_token()
 * attaches to its request. keep_token() stores such a token, and activate() spends the given, the
 * stored and a fresh one in that order. Token replies are awaited on the private queue, while
 * input comes through GDK's.
 */
#include "platform/gtk/wayland_activation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <gdk/gdkwayland.h>
#include <unistd.h>
#include <wayland-client.h>

namespace quillory::platform::gtk {

namespace {

// Version 5 has every event the listeners below answer; later ones only add to it.
constexpr uint32_t seat_version = 5;

WaylandActivation& activation_of(void* data) {
    return *static_cast<WaylandActivation*>(data);
}

// Listener tables hold plain C function pointers, so the lambdas capture nothing and find their
// object through data, the pointer passed when the listener was added.
const wl_registry_listener registry_listener = {
    .global = [](void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) { activation_of(data).on_global(registry, name, interface, version); },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

const wl_seat_listener seat_listener = {
    .capabilities = [](void* data, wl_seat*,
                       uint32_t capabilities) { activation_of(data).on_capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener pointer_listener = {
    .enter = [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {},
    .leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    .motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    .button =
        [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
            // A release carries a serial too; noting it would replace the one of the press.
            if (state == WL_POINTER_BUTTON_STATE_PRESSED)
                activation_of(data).on_press(serial);
        },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener keyboard_listener = {
    // The keymap is GTK's business; this copy of it is only closed.
    .keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
    .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
                activation_of(data).on_press(serial);
        },
    .modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// Filled by token_listener while new_token() waits with it on its own stack; done is what ends
// that wait.
struct TokenWait {
    std::string token;
    bool done = false;
};

const xdg_activation_token_v1_listener token_listener = {
    .done =
        [](void* data, xdg_activation_token_v1*, const char* token) {
            auto& wait = *static_cast<TokenWait*>(data);
            // The string lasts only as long as this callback, so it is copied.
            wait.token = token;
            wait.done = true;
        },
};

} // namespace

std::unique_ptr<WaylandActivation> WaylandActivation::create(GdkDisplay* display) {
    // The type check comes first because gdk_wayland_display_get_wl_display() is valid only on a
    // Wayland display.
    if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display))
        return nullptr;
    std::unique_ptr<WaylandActivation> activation(
        new WaylandActivation(gdk_wayland_display_get_wl_display(display)));
    // The constructor's round trip has already reported the globals, so null means not offered.
    // The destructor copes with only one of the two being bound.
    if (activation->m_activation == nullptr || activation->m_seat == nullptr)
        return nullptr;
    return activation;
}

WaylandActivation::WaylandActivation(wl_display* display) : m_display(display) {
    m_queue = wl_display_create_queue(m_display);
    // The registry is made through a wrapper already assigned to m_queue, so it starts out on that
    // queue. Moving it there afterwards would leave a gap in which another dispatch could take its
    // first events, and setting the queue on m_display itself would affect GDK.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), m_queue);
    m_registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(m_registry, &registry_listener, this);
    // Blocks until the compositor has answered, by which time on_global() has run for the globals
    // it announced; create() relies on that.
    wl_display_roundtrip_queue(m_display, m_queue);
}

// Pointer and keyboard go before their seat, and the queue goes last because the registry and
// activation proxies are attached to it. The flush sends the release requests; the connection is
// GDK's and stays open.
WaylandActivation::~WaylandActivation() {
    drop_pointer();
    drop_keyboard();
    if (m_seat != nullptr) {
        // Pointer and keyboard gained release in seat version 3, the seat itself in 5. A seat
        // bound at 4 therefore sends release for its devices but is itself only destroyed locally.
        if (m_seat_version >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(m_seat);
        else
            wl_seat_destroy(m_seat);
    }
    if (m_activation != nullptr)
        xdg_activation_v1_destroy(m_activation);
    if (m_registry != nullptr)
        wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_event_queue_destroy(m_queue);
}

void WaylandActivation::on_global(wl_registry* registry, uint32_t name, const char* interface,
                                  uint32_t version) {
    // The null checks keep the first of each kind: with two seats, only presses on the first one
    // announced are noted.
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && m_activation == nullptr) {
        m_activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && m_seat == nullptr) {
        // Binding above the offered version is a protocol error: an offer of 8 binds 5, an offer
        // of 3 binds 3.
        m_seat_version = std::min(version, seat_version);
        m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, m_seat_version));
        // Input arrives while GDK dispatches the display, so the seat's events go to GDK's own queue.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_seat), nullptr);
        wl_seat_add_listener(m_seat, &seat_listener, this);
    }
}

// The event carries the whole current set, not a change. With pointer as 1 and keyboard as 2, a 3
// makes both objects and a following 2 drops the pointer and leaves the keyboard alone. The null
// checks keep a repeated event from making a second object.
void WaylandActivation::on_capabilities(uint32_t capabilities) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && m_pointer == nullptr) {
        // The new object inherits the seat's queue, so its presses arrive through GDK too.
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &pointer_listener, this);
    } else if (!pointer) {
        drop_pointer();
    }
    if (keyboard && m_keyboard == nullptr) {
        m_keyboard = wl_seat_get_keyboard(m_seat);
        wl_keyboard_add_listener(m_keyboard, &keyboard_listener, this);
    } else if (!keyboard) {
        drop_keyboard();
    }
}

// Older seats know no release request; destroying the proxy is all they allow.
void WaylandActivation::drop_pointer() {
    if (m_pointer == nullptr)
        return;
    if (m_seat_version >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(std::exchange(m_pointer, nullptr));
    else
        wl_pointer_destroy(std::exchange(m_pointer, nullptr));
}

void WaylandActivation::drop_keyboard() {
    if (m_keyboard == nullptr)
        return;
    if (m_seat_version >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(std::exchange(m_keyboard, nullptr));
    else
        wl_keyboard_destroy(std::exchange(m_keyboard, nullptr));
}

// The token object inherits m_queue from m_activation, so the wait dispatches none of GDK's input
// in the middle of the caller's work. The listener points at the local wait, so the token is
// destroyed before either return.
std::optional<std::string> WaylandActivation::new_token(wl_surface* surface) {
    TokenWait wait;
    auto* token = xdg_activation_v1_get_activation_token(m_activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &wait);
    if (m_press_serial)
        xdg_activation_token_v1_set_serial(token, *m_press_serial, m_seat);
    xdg_activation_token_v1_set_surface(token, surface);
    // Serial and surface have to be set before the commit, which asks the compositor for its
    // answer.
    xdg_activation_token_v1_commit(token);
    // The answer may come later than one round trip, so the loop goes on until it does. A negative
    // result means the connection failed; without that test the loop would not end.
    while (!wait.done && wl_display_roundtrip_queue(m_display, m_queue) >= 0) {
    }
    xdg_activation_token_v1_destroy(token);
    if (!wait.done)
        return std::nullopt;
    return std::move(wait.token);
}

void WaylandActivation::keep_token(wl_surface* surface) {
    // With no press noted or no surface, the kept token stays as it is; otherwise the result
    // replaces it, even when it is nullopt.
    if (m_press_serial && surface != nullptr)
        m_kept_token = new_token(surface);
}

void WaylandActivation::activate(wl_surface* surface, const std::optional<std::string>& given) {
    if (surface == nullptr)
        return;
    if (given)
        xdg_activation_v1_activate(m_activation, given->c_str(), surface);
    // Some compositors judge a token when it is made, and honour the kept one. Others (mutter) judge it
    // when it is spent, refuse it with their "is ready" notice if the user has gone on elsewhere, and
    // drop a token they have forgotten by then without a word: a fresh one always gets an answer.
    if (auto kept = std::exchange(m_kept_token, std::nullopt))
        xdg_activation_v1_activate(m_activation, kept->c_str(), surface);
    if (auto fresh = new_token(surface))
        xdg_activation_v1_activate(m_activation, fresh->c_str(), surface);
    // An activation request has no reply to wait for, so without the flush it could sit in the
    // buffer until something else sends it.
    wl_display_flush(m_display);
}

} // namespace quillory::platform::gtk
