/*
 * Counts references to the runtime's objects and reports misuse. The constructor enters each
 * object in one list, host objects go in another with a reference of their own, and two flags that
 * are never reset mark the end of controller and environment. Once both are set, each last release
 * reports what is still held, and the exit report goes through both lists.
 */
#include "ledger.h"

#include "control_channel.h"

#include <cstdio>
#include <mutex>

namespace stand_in {

namespace {

// Only the window's thread makes and counts objects; the lock is for the exit report, which the
// loader runs on whichever thread ends the process.
std::mutex books_lock;
std::vector<Counted*>& books() {
    static std::vector<Counted*> objects;
    return objects;
}
struct HostObject {
    IUnknown* object;
    std::string kind;
};
std::vector<HostObject>& host_objects() {
    static std::vector<HostObject> objects;
    return objects;
}
bool controller_closed = false;
bool environment_released = false;

bool ended() {
    return controller_closed && environment_released;
}

void report_held() {
    send_event({{"event", "held"}, {"objects", held_objects()}});
}

} // namespace

Counted::Counted(const char* kind) : m_kind(kind) {
    std::lock_guard lock(books_lock);
    books().push_back(this);
}

ULONG Counted::add_ref() {
    if (m_released) {
        report_fault(std::string("AddRef on a ") + m_kind + " after its last release");
        return 0;
    }
    return ++m_count;
}

// Counting stops at 0: with two references the calls return 1, then 0, and a third reports a fault
// instead of wrapping m_count round.
ULONG Counted::release() {
    if (m_released) {
        report_fault(std::string("a ") + m_kind + " released once more than it was referenced");
        return 0;
    }
    if (--m_count > 0)
        return m_count;
    // Set first, so an AddRef or Release that comes back during on_last_release is reported.
    m_released = true;
    on_last_release();
    if (ended())
        report_held();
    return 0;
}

void report_fault(const std::string& text) {
    std::fprintf(stderr, "stand-in runtime: %s\n", text.c_str());
    std::fflush(stderr);
    send_event({{"event", "fault"}, {"text", text}});
}

void note_controller_closed() {
    // Worked out before the flag is set, so only the call that completes the pair reports,
    // whichever of the two comes last.
    bool now = !controller_closed && environment_released;
    controller_closed = true;
    if (now)
        report_held();
}

void note_environment_released() {
    bool now = !environment_released && controller_closed;
    environment_released = true;
    if (now)
        report_held();
}

// Takes books_lock, which is not recursive, so the caller must not hold it.
std::vector<std::string> held_objects() {
    std::lock_guard lock(books_lock);
    std::vector<std::string> held;
    for (const Counted* object : books())
        if (object->count() > 0)
            held.push_back(std::string(object->kind()) + " (" + std::to_string(object->count()) + ")");
    return held;
}

void watch_host_object(IUnknown* object, std::string kind) {
    std::lock_guard lock(books_lock);
    // One handler may serve several events; a second entry would add a second reference and look
    // like a leak at exit.
    for (const HostObject& watched : host_objects())
        if (watched.object == object)
            return;
    object->AddRef();
    host_objects().push_back({object, std::move(kind)});
}

void report_unreleased_at_exit() {
    if (!ended())
        return;
    auto held = held_objects();
    if (!held.empty()) {
        std::string text = "never released:";
        for (const auto& object : held)
            text += " " + object;
        report_fault(text);
        return;
    }
    // Nothing of the runtime's holds a host object now, so only the books' own reference should be left.
    std::string text;
    {
        std::lock_guard lock(books_lock);
        for (const HostObject& watched : host_objects()) {
            // AddRef returns the raised count, hence the minus one. With one reference left over
            // by the host it returns 3, count is 2 and the text says (1).
            ULONG count = watched.object->AddRef() - 1;
            watched.object->Release();
            if (count > 1)
                text += " " + watched.kind + " (" + std::to_string(count - 1) + ")";
        }
    }
    if (!text.empty())
        report_fault("the host never released its own:" + text);
}

} // namespace stand_in
