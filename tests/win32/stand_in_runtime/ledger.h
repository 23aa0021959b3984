#pragma once

// The stand-in runtime's books: every object it makes, its reference count, and the faults of the
// host that it sees (a release too many, a call from another thread, a reference still held once the
// controller is closed and the environment released). Faults go to the test on the control channel
// and to standard error. Objects are never freed, so a release too many is seen rather than being a
// use of freed memory.

#include <windows.h>

#include <string>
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

} // namespace stand_in
