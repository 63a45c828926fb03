#include "platform/Wake.h"

#include <gio/gio.h>

#include <atomic>
#include <thread>

namespace platform {

struct WakeWatch::State {
    std::function<void()> onWake;
    GMainContext* context = nullptr;
    GDBusConnection* connection = nullptr;
    bool ownConnection = false;  // a private one of ours, not GIO's shared system bus
    guint subscriptionId = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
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
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

void onSleepSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer data) {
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
    state_->onWake = std::move(onWake);
    state_->connection = connect(busAddress);
    state_->ownConnection = !busAddress.empty();
    if (!state_->connection) return;
    state_->context = g_main_context_new();
    // Callbacks are dispatched in the context that is thread-default when subscribing.
    g_main_context_push_thread_default(state_->context);
    state_->subscriptionId = g_dbus_connection_signal_subscribe(
        state_->connection, logindName, managerInterface, sleepSignal, logindPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onSleepSignal, &state_->onWake, nullptr);
    g_main_context_pop_thread_default(state_->context);
    State* state = state_;
    state_->thread = std::thread([state] {
        g_main_context_push_thread_default(state->context);
        while (!state->stopping) g_main_context_iteration(state->context, TRUE);
        g_main_context_pop_thread_default(state->context);
    });
}

WakeWatch::~WakeWatch() {
    if (state_->connection) {
        g_dbus_connection_signal_unsubscribe(state_->connection, state_->subscriptionId);
        state_->stopping = true;
        g_main_context_wakeup(state_->context);
        state_->thread.join();
        while (g_main_context_iteration(state_->context, FALSE)) {
        }
        g_main_context_unref(state_->context);
        if (state_->ownConnection) g_dbus_connection_close_sync(state_->connection, nullptr, nullptr);
        g_object_unref(state_->connection);
    }
    delete state_;
}

bool WakeWatch::active() const { return state_->connection != nullptr; }

}  // namespace platform
