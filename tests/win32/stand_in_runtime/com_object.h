#pragma once

// IUnknown for the stand-in's objects: counted in the books, and checked to be used on the window's
// thread, as WebView2 objects must be. A class names the interfaces it answers in interfaces().

#include "ledger.h"
#include "loop.h"

#include <unknwn.h>
#include <windows.h>

#include <utility>

namespace stand_in {

template <typename Primary, const IID&... Answered> class ComObject : public Primary, public Counted {
  public:
    explicit ComObject(const char* kind) : Counted(kind) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !(IsEqualIID(iid, Answered) || ...))
            return E_NOINTERFACE;
        *object = static_cast<Primary*>(this);
        add_ref();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

  protected:
    ~ComObject() = default;
};

// Holds one reference; the stand-in's own references, which it drops when it is done with an object.
template <typename T> class Ref {
  public:
    Ref() = default;
    // Takes over a reference already counted (a new object's first one).
    static Ref adopt(T* pointer) {
        Ref ref;
        ref.m_pointer = pointer;
        return ref;
    }
    // Adds a reference of its own.
    static Ref share(T* pointer) {
        if (pointer != nullptr)
            pointer->AddRef();
        return adopt(pointer);
    }
    Ref(Ref&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }
    Ref(const Ref& other) : m_pointer(other.m_pointer) {
        if (m_pointer != nullptr)
            m_pointer->AddRef();
    }
    Ref& operator=(const Ref& other) {
        if (this != &other)
            *this = share(other.m_pointer);
        return *this;
    }
    ~Ref() { reset(); }

    void reset() {
        if (m_pointer != nullptr)
            std::exchange(m_pointer, nullptr)->Release();
    }
    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Hands a new reference to a caller's out-parameter.
    HRESULT copy_to(T** out) const {
        if (out == nullptr)
            return E_POINTER;
        *out = m_pointer;
        if (m_pointer != nullptr)
            m_pointer->AddRef();
        return S_OK;
    }

  private:
    T* m_pointer = nullptr;
};

} // namespace stand_in
