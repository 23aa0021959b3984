#pragma once

// The stand-in runtime's books: every object it makes, its reference count, and the faults of the
// host that it sees (a release too many, a call from another thread, a reference still held once the
// controller is closed and the environment released). Faults go to the test on the control channel
// and to standard error. Objects are never freed, so a release too many is seen rather than being a
// use of freed memory.

#include <unknwn.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

class Counted {
  public:
    explicit Counted(const char* kind);
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    ULONG add_ref();
    ULONG release();
    const char* kind() const { return m_kind; }
    ULONG count() const { return m_count; }

  protected:
    ~Counted() = default;
    // The last reference went: drop the references this object holds itself.
    virtual void on_last_release() {}

  private:
    const char* m_kind;
    ULONG m_count = 1;
    bool m_released = false;
};

void report_fault(const std::string& text);

// From the first time both hold on, the objects still referenced are reported after each last release,
// and once more, as a fault, when the process ends with some still referenced.
void note_controller_closed();
void note_environment_released();
std::vector<std::string> held_objects();
void report_unreleased_at_exit();

// The host's own objects that it hands the runtime (its handlers, its options): the books keep one
// reference to each, so that the object lasts and its count can be read when the process ends. Once
// the runtime's objects are all released, the host should hold none of its handlers either; a count
// above the books' own is a reference the host made and never released.
void watch_host_object(IUnknown* object, std::string kind);

template <typename T> std::string type_name() {
    std::string_view signature = __PRETTY_FUNCTION__;
    auto start = signature.find("T = ");
    if (start == std::string_view::npos)
        return "host object";
    signature.remove_prefix(start + 4);
    return std::string(signature.substr(0, signature.find_first_of(";]")));
}

template <typename T> void watch_host_object(T* object) {
    if (object != nullptr)
        watch_host_object(object, type_name<T>());
}

} // namespace stand_in
