#pragma once

// Holds one reference to a GObject and drops it when done. Main thread only, like the objects it holds.

#include <glib-object.h>

#include <utility>

namespace quillory::platform::gtk {

template <typename T> class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    static GObjectPtr adopt(T* object) {
        GObjectPtr held;
        held.m_object = object;
        return held;
    }
    // Adds a reference of its own.
    static GObjectPtr retain(T* object) {
        if (object != nullptr)
            g_object_ref(object);
        return adopt(object);
    }

    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void reset() {
        if (m_object != nullptr)
            g_object_unref(std::exchange(m_object, nullptr));
    }
    // Lets go of the reference without dropping it, for a reference that must not be dropped here.
    T* release() { return std::exchange(m_object, nullptr); }

  private:
    T* m_object = nullptr;
};

} // namespace quillory::platform::gtk
