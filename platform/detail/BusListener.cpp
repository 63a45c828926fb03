#include "platform/detail/BusListener.h"

namespace platform::detail {

BusListener::BusListener(GDBusConnection* connection, bool closeAtEnd, const Match& match,
                         GDBusSignalCallback callback, gpointer data)
    : connection_(connection), closeAtEnd_(closeAtEnd) {
    if (!connection_) return;
    context_ = g_main_context_new();
    // Signal callbacks are dispatched in the context that is thread-default
    // when subscribing; the private thread then runs that context.
    g_main_context_push_thread_default(context_);
    subscriptionId_ = g_dbus_connection_signal_subscribe(connection_, match.sender, match.interface, match.member,
                                                         match.path, match.arg0, G_DBUS_SIGNAL_FLAGS_NONE, callback,
                                                         data, nullptr);
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        while (!stopping_) g_main_context_iteration(context_, TRUE);
        g_main_context_pop_thread_default(context_);
    });
}

BusListener::~BusListener() {
    if (!connection_) return;
    // After unsubscribing no new call is queued; joining waits out a running one.
    g_dbus_connection_signal_unsubscribe(connection_, subscriptionId_);
    stopping_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
    // Drains what GDBus queued for the subscription, releasing its references.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
    if (closeAtEnd_) g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

}  // namespace platform::detail
