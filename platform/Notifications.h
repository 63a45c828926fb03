#pragma once
// In-process notifications, and distributed ones that other programs of the
// family on this desktop can hear (D-Bus session-bus signals). Distributed
// notifications are unauthenticated: a receiver acts on nothing that needs trust.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct Notification {
    std::string name;
    nlohmann::json userInfo;  // null when none
};

class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Observer = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& shared();

    Token observe(const std::string& name, Observer observer);
    // After remove returns, the observer is not called by any later post; a post
    // already running it on another thread may still be inside it. An observer
    // may remove itself or others, and post, from inside a post.
    void remove(Token token);
    // Observers run on the posting thread, in the order they were added.
    void post(const std::string& name, const nlohmann::json& userInfo = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

namespace distributed {

// D-Bus: object path "/com/ostrel/Notifications", interface
// "com.ostrel.Notifications", signal "Posted" with (name, object) strings.
inline constexpr const char* objectPath = "/com/ostrel/Notifications";
inline constexpr const char* interfaceName = "com.ostrel.Notifications";
inline constexpr const char* signalName = "Posted";

// Emits the signal on the session bus. False when no session bus is reachable
// (the notification is then simply not heard; never an error for the caller).
bool post(const std::string& name, const std::string& object);

// Listens for `name` on the session bus; `onPosted` runs on a private thread.
// Stops when the returned handle is destroyed (never destroy it from inside
// `onPosted`). Inactive when no session bus is reachable.
class Subscription {
public:
    Subscription(const std::string& name, std::function<void(const std::string& object)> onPosted);
    // Hears `name` only when posted by the owner of the bus name `sender`
    // (a well-known name such as "com.ostrel.bar"): the bus itself checks
    // who sent it, so a signal that others may copy cannot pass for it.
    Subscription(const std::string& name, const std::string& sender,
                 std::function<void(const std::string& object)> onPosted);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    bool active() const;

private:
    struct State;
    State* state_;
};

}  // namespace distributed
}  // namespace platform
