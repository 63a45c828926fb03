#pragma once
// In-process notifications, and distributed ones that other programs of the
// family on this desktop can hear (D-Bus session-bus signals). Distributed
// notifications are unauthenticated: a receiver acts on nothing that needs trust.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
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

    static NotificationCenter& shared();

    Token observe(const std::string& name, Observer observer);
    void remove(Token token);
    // Observers run on the posting thread, in the order they were added.
    void post(const std::string& name, const nlohmann::json& userInfo = nullptr);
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
// Stops when the returned handle is destroyed.
class Subscription {
public:
    Subscription(const std::string& name, std::function<void(const std::string& object)> onPosted);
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
