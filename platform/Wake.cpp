/*
 * Turns logind's sleep signal into calls of one stored function. The constructor connects to the
 * bus and hands the connection, with a pointer to that function, to a BusListener, whose private
 * thread runs onSleepSignal for each signal. Deleting the State ends the listener and with it the
 * calls.
 */
#include "platform/Wake.h"

#include "platform/detail/BusListener.h"

#include <memory>

namespace platform {

struct WakeWatch::State {
    std::function<void()> onWake;
    std::unique_ptr<detail::BusListener> listener;  // after onWake: it goes first
};

namespace {

GDBusConnection* connect(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* connection =
        address.empty()
            ? g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
            : g_dbus_connection_new_for_address_sync(
                  address.c_str(),
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, nullptr, &error);
    g_clear_error(&error);
    // GIO's shared bus connection is set to end the process when it closes; without this line,
    // losing the bus would take the program down.
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

void onSleepSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer data) {
    // g_variant_get needs a format that fits the value, so any other signature is dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean goingToSleep = TRUE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    if (goingToSleep) return;
    try {
        (*static_cast<std::function<void()>*>(data))();
    } catch (...) {
        // An exception must not unwind through GLib's frames.
    }
}

}  // namespace

WakeWatch::WakeWatch(std::function<void()> onWake, const std::string& busAddress) : state_(new State) {
    // Stored before the listener exists, because a signal may arrive as soon as it has subscribed.
    state_->onWake = std::move(onWake);
    // A test's own bus is a private connection of ours; the system bus is GIO's shared one.
    state_->listener = std::make_unique<detail::BusListener>(
        connect(busAddress), !busAddress.empty(),
        detail::BusListener::Match{logindName, managerInterface, sleepSignal, logindPath, nullptr}, onSleepSignal,
        &state_->onWake);
}

WakeWatch::~WakeWatch() { delete state_; }

bool WakeWatch::active() const { return state_->listener->connected(); }

}  // namespace platform
