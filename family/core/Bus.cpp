/*
 * Asks the session bus who is present and reads the shared suite; both functions block, and turn
 * failure into a plain "no" or an empty object.
 */
#include "family/core/Bus.h"

#include "family/core/Room.h"
#include "platform/Defaults.h"

#include <gio/gio.h>

namespace family::bus {

bool nameHasOwner(const std::string& name) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        g_clear_error(&error);
        return false;
    }
    // GIO's shared bus connection by default ends the process when the bus closes it.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    bool owned = false;
    if (reply) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        owned = has;
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_object_unref(connection);
    return owned;
}

nlohmann::json sharedSuite() {
    try {
        return platform::Defaults::suite(OTRoom::suiteName).snapshot();
    } catch (...) {
        return nlohmann::json::object();
    }
}

}  // namespace family::bus
