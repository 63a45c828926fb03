#include "platform/Notifications.h"

#include "platform/detail/BusListener.h"

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// ---- In-process -------------------------------------------------------------

namespace {

struct Registration {
    NotificationCenter::Token token;
    std::string name;
    NotificationCenter::Observer observer;
    // Cleared by remove, so a post that copied the list before the removal
    // skips it instead of calling an observer that asked to go.
    std::atomic<bool> alive{true};
};

}  // namespace

struct NotificationCenter::State {
    std::mutex mutex;
    Token nextToken = 1;
    std::vector<std::shared_ptr<Registration>> registrations;
};

NotificationCenter::NotificationCenter() : state_(std::make_unique<State>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::shared() {
    // Never destroyed: observers may still post while static objects go away at exit.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::observe(const std::string& name, Observer observer) {
    std::lock_guard lock(state_->mutex);
    auto registration = std::make_shared<Registration>();
    registration->token = state_->nextToken++;
    registration->name = name;
    registration->observer = std::move(observer);
    state_->registrations.push_back(registration);
    return registration->token;
}

void NotificationCenter::remove(Token token) {
    std::lock_guard lock(state_->mutex);
    auto& all = state_->registrations;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if ((*it)->token != token) continue;
        (*it)->alive = false;
        all.erase(it);
        return;
    }
}

void NotificationCenter::post(const std::string& name, const nlohmann::json& userInfo) {
    // Observers run without the lock held, so they may observe, remove and post.
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& registration : state_->registrations)
            if (registration->name == name) matching.push_back(registration);
    }
    const Notification notification{name, userInfo};
    for (const auto& registration : matching)
        if (registration->alive) registration->observer(notification);
}

// ---- Distributed (D-Bus session signals) -------------------------------------

namespace distributed {

namespace {

// The process-wide session connection GIO shares with libsecret; nullptr
// without a session bus. A library must not end the process when the bus goes.
// (NotificationPost.cpp opens the same one for posting.)
GDBusConnection* sessionBus() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        g_clear_error(&error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

bool isUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
           text.find('\0') == std::string::npos;
}

}  // namespace

// post() is in NotificationPost.cpp, with gio opened on first use: programs
// that only ever post (the command-line tools) then link no part of gio.

struct Subscription::State {
    std::function<void(const std::string&)> onPosted;
    std::unique_ptr<detail::BusListener> listener;  // after onPosted: it goes first
};

namespace {

void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
              gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;  // anyone may send anything
    const gchar* object = nullptr;
    g_variant_get(parameters, "(&s&s)", nullptr, &object);
    auto* onPosted = static_cast<std::function<void(const std::string&)>*>(data);
    try {
        (*onPosted)(object);
    } catch (...) {
        // An exception must not unwind through GLib's frames.
    }
}

}  // namespace

Subscription::Subscription(const std::string& name, std::function<void(const std::string& object)> onPosted)
    : Subscription(name, std::string(), std::move(onPosted)) {}

Subscription::Subscription(const std::string& name, const std::string& sender,
                           std::function<void(const std::string& object)> onPosted)
    : state_(new State) {
    state_->onPosted = std::move(onPosted);
    if (!isUtf8(name) || !isUtf8(sender)) return;
    state_->listener = std::make_unique<detail::BusListener>(
        sessionBus(), false,
        detail::BusListener::Match{sender.empty() ? nullptr : sender.c_str(), interfaceName, signalName, objectPath,
                                   name.c_str()},
        onSignal, &state_->onPosted);
}

Subscription::~Subscription() { delete state_; }

bool Subscription::active() const { return state_->listener && state_->listener->subscribed(); }

}  // namespace distributed
}  // namespace platform
