#pragma once

// IUnknown for the host's own COM objects of one interface: an atomic reference count, deleting the
// object with its last reference, and QueryInterface answering only IUnknown and that interface.
// Derived names the class, so it is deleted as itself without a virtual destructor, which would add
// slots to the interface's table.

#include <unknwn.h>

#include <atomic>

namespace quillory::platform::win32 {

template <typename Derived, typename Interface, const IID& interface_id> class ComObject : public Interface {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != interface_id) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_references;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

  protected:
    ComObject() = default;
    ~ComObject() = default;

  private:
    std::atomic<ULONG> m_references = 1; // the maker's
};

} // namespace quillory::platform::win32
