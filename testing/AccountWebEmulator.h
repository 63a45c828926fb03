#pragma once
// A stand-in for the maker's web service on 127.0.0.1: the browser sign-in
// page and the account API, as the app reaches them.
//
//   GET  /account?app=..&return=..&state=..   the sign-in page: answers 302 to
//        the return address with "state", the scripted token and, when set,
//        "email" (the sign-in callback a real page produces after sign-in)
//   POST /api/account?action=..               the account API; "Authorization:
//        Bearer <token>" recorded, {} answered
//
// Requests are recorded so a test can say what was sent.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class AccountWebEmulator {
public:
    AccountWebEmulator();
    ~AccountWebEmulator();
    AccountWebEmulator(const AccountWebEmulator&) = delete;
    AccountWebEmulator& operator=(const AccountWebEmulator&) = delete;

    std::string address() const;  // "http://127.0.0.1:<port>"

    // What the sign-in page hands back.
    void setSignIn(std::string token, std::optional<std::string> email);

    // How the account API answers: {} at once; an answer that never ends
    // (sent as chunks until the client goes, or 64 MiB have gone); or nothing
    // at all until release() or the emulator's end.
    enum class Answer { plain, endless, held };
    void setAnswer(Answer answer);
    void release();
    // The bytes of endless answers sent so far.
    std::uint64_t endlessBytesSent() const;

    struct Seen {
        std::string method;
        std::string path;
        std::map<std::string, std::string> query;  // decoded
        std::string authorization;
        std::string contentType;
        std::string body;
    };
    std::vector<Seen> requests() const;

    // The callback the sign-in page sends the browser to for a page address
    // the app opened (its "return" with "state", token and e-mail added);
    // nothing when that address is not a sign-in page of this emulator.
    std::optional<std::string> callbackFor(const std::string& pageAddress) const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
