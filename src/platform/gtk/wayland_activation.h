#pragma once

// xdg-activation on a Wayland display: a compositor that speaks it brings a window forward only with a
// token made from a fresh input event of the user on that window. GTK keeps its input serials to
// itself, so this binds the seat once more and notes the serial of every press; while a press is fresh
// a token can be had, and spent later. Main thread only; the seat's events arrive through GDK's own
// dispatch of the display.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gdk/gdk.h>

struct wl_display;
struct wl_event_queue;
struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct xdg_activation_v1;

namespace quillory::platform::gtk {

class WaylandActivation {
  public:
    // Null unless the display is a Wayland one whose compositor offers xdg-activation and a seat.
    static std::unique_ptr<WaylandActivation> create(GdkDisplay* display);
    WaylandActivation(const WaylandActivation&) = delete;
    WaylandActivation& operator=(const WaylandActivation&) = delete;
    ~WaylandActivation();

    // Asks the compositor for a token from the latest press and keeps it, in place of any kept before.
    void keep_token(wl_surface* surface);
    // Asks the compositor to activate the surface: with the given token (one the desktop gave another
    // start of the program), with the kept token, which is then forgotten, and with one made now. The
    // compositor decides; one that refuses asks the user for attention instead.
    void activate(wl_surface* surface, const std::optional<std::string>& given = std::nullopt);

    // For the listeners.
    void on_global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void on_capabilities(uint32_t capabilities);
    void on_press(uint32_t serial) { m_press_serial = serial; }

  private:
    explicit WaylandActivation(wl_display* display);
    std::optional<std::string> new_token(wl_surface* surface);
    void drop_pointer();
    void drop_keyboard();

    wl_display* m_display;
    wl_event_queue* m_queue = nullptr; // the registry's and the tokens' events, dispatched here only
    wl_registry* m_registry = nullptr;
    xdg_activation_v1* m_activation = nullptr;
    wl_seat* m_seat = nullptr;
    uint32_t m_seat_version = 0;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    std::optional<uint32_t> m_press_serial;
    std::optional<std::string> m_kept_token;
};

} // namespace quillory::platform::gtk
