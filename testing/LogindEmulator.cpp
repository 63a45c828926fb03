/*
 * Claims logind's name on the session bus and emits the sleep signal under the path, interface and
 * signal name that platform::WakeWatch declares. ownName() and announce() share one connection,
 * opened by whichever runs first and closed by the destructor, so after a successful ownName() the
 * signal comes from the name's owner. announce() does not check that the name is held.
 * announceAsStranger() opens and closes a connection of its own for one signal.
 */
#include "testing/LogindEmulator.h"

#include "platform/Wake.h"

#include <gio/gio.h>

namespace testing_support {

namespace {

GDBusConnection* sessionConnection() {
    const std::string address = LogindEmulator::busAddress();
    if (address.empty()) return nullptr;
    GError* error = nullptr;
    // Opened by address rather than taken from GIO's shared bus connection, so each call gets its
    // own unique bus name; that is what sets a stranger apart from the owner.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    // Losing the bus must not end the test process.
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

bool emitSleep(GDBusConnection* connection, bool goingToSleep) {
    GError* error = nullptr;
    bool sent = g_dbus_connection_emit_signal(connection, nullptr, platform::WakeWatch::logindPath,
                                              platform::WakeWatch::managerInterface,
                                              platform::WakeWatch::sleepSignal,
                                              g_variant_new("(b)", goingToSleep ? TRUE : FALSE), &error);
    // Emitting only queues the message. The flush waits until it is written out, which matters to
    // the stranger, whose connection is closed straight afterwards. It is skipped after a failed
    // emit, so the error is never set twice.
    if (sent) sent = g_dbus_connection_flush_sync(connection, nullptr, &error);
    g_clear_error(&error);
    return sent;
}

void closeConnection(GDBusConnection* connection) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

}  // namespace

struct LogindEmulator::State {
    GDBusConnection* bus = nullptr;
};

LogindEmulator::LogindEmulator() : state_(new State) {}

LogindEmulator::~LogindEmulator() {
    if (state_->bus) closeConnection(state_->bus);
    delete state_;
}

std::string LogindEmulator::busAddress() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (!address) return {};
    std::string text(address);
    g_free(address);
    return text;
}

bool LogindEmulator::ownName() {
    if (!state_->bus) state_->bus = sessionConnection();
    if (!state_->bus) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        state_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", platform::WakeWatch::logindName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_clear_error(&error);
    if (!reply) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // With the flag 4 above, a name held by another connection is answered with 3, which gives
    // false here.
    return result == 1 || result == 4;  // primary owner, or already it
}

bool LogindEmulator::announce(bool goingToSleep) {
    if (!state_->bus) state_->bus = sessionConnection();
    return state_->bus && emitSleep(state_->bus, goingToSleep);
}

bool LogindEmulator::announceAsStranger(bool goingToSleep) {
    GDBusConnection* stranger = sessionConnection();
    if (!stranger) return false;
    bool sent = emitSleep(stranger, goingToSleep);
    closeConnection(stranger);
    return sent;
}

}  // namespace testing_support
