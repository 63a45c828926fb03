#pragma once
// One D-Bus signal subscription whose callbacks run on a private thread of
// its own, so a library hears the bus without the app running a GLib loop.
// Inside platform/ only: GIO is the platform's private dependency.

#include <gio/gio.h>

#include <atomic>
#include <thread>

namespace platform::detail {

class BusListener {
public:
    struct Match {
        const gchar* sender = nullptr;  // a bus name, or nullptr: anyone
        const gchar* interface = nullptr;
        const gchar* member = nullptr;
        const gchar* path = nullptr;
        const gchar* arg0 = nullptr;
    };
    // Takes over `connection` (nullptr: inactive). `closeAtEnd` for a private
    // connection of the caller's, never for GIO's shared bus. `data` must
    // outlive the listener: `callback` may run until the destructor returns.
    BusListener(GDBusConnection* connection, bool closeAtEnd, const Match& match, GDBusSignalCallback callback,
                gpointer data);
    ~BusListener();
    BusListener(const BusListener&) = delete;
    BusListener& operator=(const BusListener&) = delete;

    bool connected() const { return connection_ != nullptr; }
    bool subscribed() const { return subscriptionId_ != 0; }

private:
    GDBusConnection* connection_ = nullptr;
    bool closeAtEnd_ = false;
    GMainContext* context_ = nullptr;
    guint subscriptionId_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace platform::detail
