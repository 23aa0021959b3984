#pragma once

// Owns one reference to a COM interface and releases it when it goes; move-only, so every reference
// has exactly one owner.

#include <unknwn.h>

#include <utility>

namespace quillory::platform::win32 {

template <typename T> class ComPtr {
  public:
    ComPtr() = default;
    // Takes over a reference that the caller owns.
    static ComPtr adopt(T* pointer) {
        ComPtr owner;
        owner.m_pointer = pointer;
        return owner;
    }
    // A reference of its own to an object the caller only borrows.
    static ComPtr retain(T* pointer) {
        if (pointer != nullptr)
            pointer->AddRef();
        return adopt(pointer);
    }
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // For a call that hands out a reference: the owner lets go of its old one first.
    T** put() {
        reset();
        return &m_pointer;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    // QueryInterface into a new owner: empty when the object has no such interface.
    template <typename U> ComPtr<U> query(const IID& iid) const {
        ComPtr<U> other;
        if (m_pointer != nullptr && FAILED(m_pointer->QueryInterface(iid, other.put_void())))
            other.reset();
        return other;
    }

    void reset() {
        if (m_pointer != nullptr)
            std::exchange(m_pointer, nullptr)->Release();
    }

  private:
    T* m_pointer = nullptr;
};

} // namespace quillory::platform::win32
