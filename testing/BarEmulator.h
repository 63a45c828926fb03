#pragma once
// A stand-in for the family's menu-bar app, Ostrel Bar, for tests (and the
// demo) to point the sign-on client at. It serves the sign-on socket: one
// request line per connection, one reply line back, in the wire format the
// bar speaks:
//
//   {"v":1,"op":"status"}                    -> {"ok":true,"signedIn":true,"email":..,"name":..,"silent":..}
//   {"v":1,"op":"token","interactive":b}     -> {"ok":true,"token":..,"expires":..,"email":..,"name":..,"me":{..}}
//   anything else, or when signed out        -> {"ok":false,"error":"signedOut"} (or the scripted word)
//
// A test may replace the reply with raw bytes, hold it back, drip it one
// byte at a time, or never answer. On the session bus the emulator owns the
// bar's name "com.ostrel.bar" on a connection of its own and posts the bar's
// notifications from it; `postAsStranger` posts the same signal from a
// connection that owns no name, as any other program could.

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class BarEmulator {
public:
    // Listens at `socketPath` (its folder is made).
    explicit BarEmulator(std::string socketPath);
    ~BarEmulator();
    BarEmulator(const BarEmulator&) = delete;
    BarEmulator& operator=(const BarEmulator&) = delete;

    const std::string& socketPath() const;

    struct Account {
        bool signedIn = true;
        std::string email = "ada@example.com";
        std::optional<std::string> name = std::string("Ada");
        bool silent = false;
        std::string token = "bar-token-0123456789abcdef";
        std::optional<double> expires;  // seconds since 1970; absent: left out
        std::optional<std::string> error;  // when set, token requests fail with it
    };
    void setAccount(Account account);
    Account account() const;

    // Raw reply bytes for every request from now on (no line feed is added),
    // or nothing to go back to the account's answers.
    void setRawReply(std::optional<std::string> bytes);
    // Waits this long before answering.
    void setDelay(std::chrono::milliseconds delay);
    // Sends the reply one byte at a time, this long apart.
    void setDrip(std::chrono::milliseconds gap);
    // Reads the request and never answers (until the emulator goes).
    void setSilent(bool silent);
    // Per-request delays, used in turn for the next token requests.
    void setTokenDelays(std::vector<std::chrono::milliseconds> delays);
    // Tokens handed out in turn by the next token requests.
    void setTokens(std::vector<std::string> tokens);

    std::vector<nlohmann::json> requests() const;
    int connections() const;

    // The bus side. False when there is no session bus.
    bool ownBusName();
    bool post(const std::string& name);
    static bool postAsStranger(const std::string& name);

    // The app's status as the bar reads it: at each "com.ostrel.status.changed"
    // it reads the app's entry from the family's shared suite, the file
    // "com.ostrel.shared.json" in `suiteFolder`. False without a session bus.
    bool watchStatus(const std::string& suiteFolder);
    // Every entry read so far, in order.
    std::vector<nlohmann::json> statuses() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
