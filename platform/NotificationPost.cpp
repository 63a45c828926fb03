#include "platform/Notifications.h"

#include "platform/Text.h"
#include "platform/detail/Library.h"

#include <gio/gio.h>

namespace platform::distributed {

namespace {

// gio is opened when a notification is first posted instead of being linked:
// the command-line tools post at most once in a run, if ever, and linking it
// (with gobject and glib) was a measurable part of every start of theirs.
struct Gio {
    decltype(&g_bus_get_sync) busGet = nullptr;
    decltype(&g_dbus_connection_set_exit_on_close) setExitOnClose = nullptr;
    decltype(&g_dbus_connection_emit_signal) emitSignal = nullptr;
    decltype(&g_dbus_connection_flush_sync) flush = nullptr;
    decltype(&g_variant_new) variantNew = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    bool whole = false;
};

const Gio& gio() {
    static const Gio loaded = [] {
        Gio out;
        platform::detail::Library library("libgio-2.0.so.0");
        library.bind("g_bus_get_sync", out.busGet)
            .bind("g_dbus_connection_set_exit_on_close", out.setExitOnClose)
            .bind("g_dbus_connection_emit_signal", out.emitSignal)
            .bind("g_dbus_connection_flush_sync", out.flush)
            .bind("g_variant_new", out.variantNew)
            .bind("g_object_unref", out.objectUnref)
            .bind("g_error_free", out.errorFree);
        out.whole = library.whole();
        return out;
    }();
    return loaded;
}

void clear(const Gio& library, GError*& error) {
    if (error) library.errorFree(error);
    error = nullptr;
}

// D-Bus strings are UTF-8 without NUL.
bool isBusText(const std::string& text) {
    return text::isValidUTF8(text) && text.find('\0') == std::string::npos;
}

}  // namespace

bool post(const std::string& name, const std::string& object) {
    if (!isBusText(name) || !isBusText(object)) return false;
    const Gio& library = gio();
    if (!library.whole) return false;  // as without a session bus: nobody hears it
    GError* error = nullptr;
    GDBusConnection* connection = library.busGet(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        clear(library, error);
        return false;
    }
    // A library must not end the process when the bus goes.
    library.setExitOnClose(connection, FALSE);
    bool sent = library.emitSignal(connection, nullptr, objectPath, interfaceName, signalName,
                                   library.variantNew("(ss)", name.c_str(), object.c_str()), &error);
    // Out before we return: the poster may be about to exit.
    if (sent) sent = library.flush(connection, nullptr, &error);
    clear(library, error);
    library.objectUnref(connection);
    return sent;
}

}  // namespace platform::distributed
