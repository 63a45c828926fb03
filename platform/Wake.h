#pragma once
// The computer waking from suspend, as the desktop announces it: logind's
// PrepareForSleep signal on the system bus, whose argument is false when the
// computer has just resumed. Only logind's own bus name is heard, so another
// program cannot fake a wake.

#include <functional>
#include <string>

namespace platform {

class WakeWatch {
public:
    static constexpr const char* logindName = "org.freedesktop.login1";
    static constexpr const char* logindPath = "/org/freedesktop/login1";
    static constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* sleepSignal = "PrepareForSleep";

    // `onWake` runs on a private thread. `busAddress` empty means the system
    // bus; inactive when that bus cannot be reached (the caller's own timers
    // still run, only later).
    explicit WakeWatch(std::function<void()> onWake, const std::string& busAddress = {});
    ~WakeWatch();
    WakeWatch(const WakeWatch&) = delete;
    WakeWatch& operator=(const WakeWatch&) = delete;
    bool active() const;

private:
    struct State;
    State* state_;
};

}  // namespace platform
