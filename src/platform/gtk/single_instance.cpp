#include "platform/gtk/single_instance.h"

#include "platform/gtk/gobject_ptr.h"

#include <gio/gio.h>

#include <cstdlib>
#include <iostream>
#include <utility>

namespace quillory::platform::gtk {

namespace {

constexpr const char* bus_service = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";
constexpr const char* application_interface = "org.freedesktop.Application";
constexpr const char* application_xml = "<node><interface name='org.freedesktop.Application'>"
                                        "<method name='Activate'><arg type='a{sv}' direction='in'/></method>"
                                        "</interface></node>";

// RequestName's flag and answers.
constexpr guint32 do_not_queue = 4;
constexpr guint32 primary_owner = 1;
constexpr guint32 in_queue = 2;

// The running copy may be busy making its web view when asked; one that is ending lets go of the name
// once its exit handler has run, which takes about a second at most.
constexpr int answer_timeout_ms = 25000;
constexpr guint turn_timeout_s = 15;

struct GErrorPtr {
    GError* error = nullptr;
    ~GErrorPtr() {
        if (error != nullptr)
            g_error_free(error);
    }
    std::string text() const { return error != nullptr ? error->message : "no answer"; }
};

// The standard path for an application's identifier: "/" and its dots as "/", "-" as "_".
std::string object_path(const std::string& identifier) {
    std::string path = "/" + identifier;
    for (char& c : path) {
        if (c == '.')
            c = '/';
        else if (c == '-')
            c = '_';
    }
    return path;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0' || !g_utf8_validate(value, -1, nullptr))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> string_member(GVariant* dictionary, const char* key) {
    const gchar* value = nullptr;
    if (!g_variant_lookup(dictionary, key, "&s", &value) || value[0] == '\0')
        return std::nullopt;
    return std::string(value);
}

base::Result<guint32> request_name(GDBusConnection* bus, const std::string& name, guint32 flags) {
    GErrorPtr failure;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, bus_service, bus_path, bus_service, "RequestName", g_variant_new("(su)", name.c_str(), flags),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure.error);
    if (answer == nullptr)
        return base::Error{failure.text()};
    guint32 reply = 0;
    g_variant_get(answer, "(u)", &reply);
    g_variant_unref(answer);
    return reply;
}

enum class HandOver { done, owner_gone };

// The unique name of the name's owner; empty when it has none.
std::string name_owner(GDBusConnection* bus, const std::string& name) {
    GVariant* answer = g_dbus_connection_call_sync(bus, bus_service, bus_path, bus_service, "GetNameOwner",
                                                   g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"),
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (answer == nullptr)
        return {};
    const gchar* owner = nullptr;
    g_variant_get(answer, "(&s)", &owner);
    std::string found(owner);
    g_variant_unref(answer);
    return found;
}

// Asks the owner of the name to present its window, by the name or by the owner's own unique name (the
// destination). Any answer but a timely success means the owner is gone or going (it crashed, ended,
// or answers that it is ending), which a new owner replaces.
base::Result<HandOver> ask_owner_to_present(GDBusConnection* bus, const std::string& destination,
                                            const std::string& identifier) {
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
    auto wayland = environment("XDG_ACTIVATION_TOKEN");
    auto x11 = environment("DESKTOP_STARTUP_ID");
    if (wayland)
        g_variant_builder_add(&data, "{sv}", "activation-token", g_variant_new_string(wayland->c_str()));
    if (x11)
        g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(x11->c_str()));
    GErrorPtr failure;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, destination.c_str(), object_path(identifier).c_str(), application_interface, "Activate",
        g_variant_new("(a{sv})", &data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, answer_timeout_ms, nullptr,
        &failure.error);
    if (answer != nullptr) {
        g_variant_unref(answer);
        return HandOver::done;
    }
    if (g_error_matches(failure.error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return base::Error{"Quillory is running already but does not answer: " + failure.text()};
    return HandOver::owner_gone;
}

// What a start queued for the name sees while it waits its turn.
struct Turn {
    std::string self; // this connection's unique name
    bool acquired = false;
    bool other_owner = false; // another start got the name first
    bool timed_out = false;
};

void on_name_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                    GVariant* parameters, gpointer data) {
    auto* turn = static_cast<Turn*>(data);
    if (g_strcmp0(signal, "NameAcquired") == 0) {
        turn->acquired = true;
    } else if (g_strcmp0(signal, "NameOwnerChanged") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
        const gchar* new_owner = nullptr;
        g_variant_get_child(parameters, 2, "&s", &new_owner);
        if (new_owner[0] != '\0' && turn->self != new_owner)
            turn->other_owner = true;
    }
}

gboolean on_turn_timeout(gpointer turn) {
    static_cast<Turn*>(turn)->timed_out = true;
    return G_SOURCE_REMOVE;
}

enum class Waited { acquired, handed_over };

// Queues for the name behind an owner that is going, and waits until the bus hands it over. When
// another start gets it first (several were waiting), that one is the running copy and is asked.
base::Result<Waited> wait_for_name(GDBusConnection* bus, const std::string& name) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    Turn turn;
    turn.self = g_dbus_connection_get_unique_name(bus);
    // Subscribed before asking, so no signal can pass unseen.
    guint subscription =
        g_dbus_connection_signal_subscribe(bus, bus_service, bus_service, nullptr, bus_path, name.c_str(),
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_name_signal, &turn, nullptr);
    auto reply = request_name(bus, name, 0);
    base::Result<Waited> outcome = Waited::acquired;
    if (!reply) {
        outcome = reply.error();
    } else if (*reply == primary_owner) {
        turn.acquired = true;
    } else if (*reply == in_queue) {
        // The owner may have changed before this start joined the queue: ask whoever owns it now.
        turn.other_owner = true;
        GSource* timer = g_timeout_source_new_seconds(turn_timeout_s);
        g_source_set_callback(timer, on_turn_timeout, &turn, nullptr);
        g_source_attach(timer, context);
        while (!turn.acquired && !turn.timed_out) {
            if (turn.other_owner) {
                turn.other_owner = false;
                // Asked by its unique name, so that a call sent as this start gets the name itself cannot
                // come back to it, whose answers wait for the main loop.
                auto owner = name_owner(bus, name);
                if (owner.empty() || owner == turn.self)
                    continue;
                auto handed = ask_owner_to_present(bus, owner, name);
                if (!handed) {
                    outcome = handed.error();
                    break;
                }
                if (*handed == HandOver::done) {
                    outcome = Waited::handed_over;
                    break;
                }
                continue;
            }
            g_main_context_iteration(context, TRUE);
        }
        g_source_destroy(timer);
        g_source_unref(timer);
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (outcome && *outcome == Waited::acquired && !turn.acquired)
        return base::Error{"Quillory is running already but neither shows its window nor ends"};
    return outcome;
}

} // namespace

struct SingleInstance::Owner {
    GObjectPtr<GDBusConnection> bus;
    std::string identifier;
    guint registration = 0;
    std::function<bool(const ActivationToken&)> present;

    ~Owner() {
        if (registration != 0)
            g_dbus_connection_unregister_object(bus.get(), registration);
    }

    void on_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        if (g_strcmp0(method, "Activate") != 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       "Quillory answers Activate only");
            return;
        }
        GVariant* data = g_variant_get_child_value(parameters, 0);
        ActivationToken token;
        token.x11 = string_member(data, "desktop-startup-id");
        token.wayland = string_member(data, "activation-token");
        if (!token.wayland)
            token.wayland = token.x11;
        g_variant_unref(data);
        // Until the window exists there is nothing to show: it comes forward by itself when made.
        if (!present || present(token))
            g_dbus_method_invocation_return_value(invocation, nullptr);
        else
            g_dbus_method_invocation_return_dbus_error(invocation, (identifier + ".Error.Ending").c_str(),
                                                       "Quillory is ending");
    }
};

namespace {

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer owner) {
    static_cast<SingleInstance::Owner*>(owner)->on_call(method, parameters, invocation);
}

const GDBusInterfaceVTable application_vtable = {on_method_call, nullptr, nullptr, {}};

} // namespace

base::Result<SingleInstance> SingleInstance::claim(const std::string& identifier) {
    GErrorPtr failure;
    auto bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure.error));
    if (!bus) {
        std::cerr << "Quillory: there is no session bus, so this copy runs beside any other: "
                  << failure.text() << std::endl;
        return SingleInstance(Outcome::unchecked);
    }

    // The object is there before the name, so a later start that finds the name finds it answering.
    auto owner = std::make_unique<Owner>();
    owner->bus = std::move(bus);
    owner->identifier = identifier;
    GDBusConnection* connection = owner->bus.get();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(application_xml, nullptr);
    owner->registration =
        g_dbus_connection_register_object(connection, object_path(identifier).c_str(), node->interfaces[0],
                                          &application_vtable, owner.get(), nullptr, &failure.error);
    g_dbus_node_info_unref(node);
    if (owner->registration == 0)
        return base::Error{failure.text()};

    auto reply = request_name(connection, identifier, do_not_queue);
    if (!reply)
        return reply.error();
    if (*reply != primary_owner) {
        auto handed = ask_owner_to_present(connection, identifier, identifier);
        if (!handed)
            return handed.error();
        if (*handed == HandOver::done)
            return SingleInstance(Outcome::handed_over);
        auto waited = wait_for_name(connection, identifier);
        if (!waited)
            return waited.error();
        if (*waited == Waited::handed_over)
            return SingleInstance(Outcome::handed_over);
    }
    return SingleInstance(Outcome::first, std::move(owner));
}

SingleInstance::SingleInstance(Outcome outcome, std::unique_ptr<Owner> owner)
    : platform::SingleInstance(outcome), m_owner(std::move(owner)) {}

SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() = default;

void SingleInstance::answer_with(std::function<bool(const ActivationToken&)> present) {
    if (m_owner)
        m_owner->present = std::move(present);
}

void SingleInstance::let_go() {
    if (!m_owner)
        return;
    // The object goes first, so no later start asks it meanwhile; a start queued for the name then gets
    // it at once.
    auto bus = GObjectPtr<GDBusConnection>::retain(m_owner->bus.get());
    auto name = m_owner->identifier;
    m_owner.reset();
    GVariant* answer = g_dbus_connection_call_sync(bus.get(), bus_service, bus_path, bus_service,
                                                   "ReleaseName", g_variant_new("(s)", name.c_str()), nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (answer != nullptr)
        g_variant_unref(answer);
}

} // namespace quillory::platform::gtk
