#pragma once
// The desktop's session manager (logind) as far as the app listens to it: it
// owns "org.freedesktop.login1" on a bus and announces PrepareForSleep(true)
// before a suspend and PrepareForSleep(false) after the resume. Tests run it
// on the private session bus of dbus-run-session and point the app's watch at
// that bus's address.

#include <string>

namespace testing_support {

class LogindEmulator {
public:
    LogindEmulator();
    ~LogindEmulator();
    LogindEmulator(const LogindEmulator&) = delete;
    LogindEmulator& operator=(const LogindEmulator&) = delete;

    // The session bus's address, empty without one.
    static std::string busAddress();
    // Takes logind's bus name; false without a bus or when another owns it.
    bool ownName();
    // Emits PrepareForSleep(goingToSleep) as logind.
    bool announce(bool goingToSleep);
    // The same signal from a connection that does not own logind's name.
    static bool announceAsStranger(bool goingToSleep);

private:
    struct State;
    State* state_;
};

}  // namespace testing_support
