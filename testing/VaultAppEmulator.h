#pragma once
// A small stand-in for the socket side of the family's vault app, for tests
// to point the tools' real bridge at through "OV_SOCKET". It listens on a
// Unix-domain stream socket at the path it is given (keep it in a 0700
// TempDir) and speaks the exchange the tools rely on, nothing more:
//
//   request   one JSON object, no length prefix and no terminator; its end
//             is the end of the object, the client's side stays open:
//             {"command": "grant", "args": ["git"], "via": "Ostrel Zoru"}
//   answer    one JSON object, then the connection is closed:
//             {"out": "<the grant's JSON text>"}            granted
//             {"error": "<one sentence for the user>"}      refused
//
// Any other command or arguments are refused. The handed-out grant is a
// fresh one for the "git" space (random token and 32-byte key) unless a test
// sets its own. Tests can also script a refusal, exact answer bytes, an
// answer sent in small pieces, or a close without an answer, and read back
// every request's bytes.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class VaultAppEmulator {
public:
    explicit VaultAppEmulator(std::string socketPath);
    ~VaultAppEmulator();
    VaultAppEmulator(const VaultAppEmulator&) = delete;
    VaultAppEmulator& operator=(const VaultAppEmulator&) = delete;

    const std::string& socketPath() const;

    // The grant object handed out as the "out" text (dumped compactly).
    nlohmann::json grant() const;
    void setGrant(nlohmann::json grant);
    // A grant for the "git" space with a random token and key.
    static nlohmann::json freshGrant(const std::string& server = "https://vault.ostrel.test/");

    // How the following requests are answered (until changed).
    void grantRequests();                          // the default
    void refuse(std::string sentence);             // {"error": sentence}
    void answerWith(std::string bytes);            // exactly these bytes
    void closeWithoutAnswer();
    // Sends each answer in pieces of this many bytes with a short pause between
    // them (0: all at once).
    void sendInPieces(std::size_t pieceSize);

    // The bytes of every request received, in order; a connection that wrote
    // nothing adds nothing.
    std::vector<std::string> requests() const;
    int connections() const;
    // Waits (at most five seconds) until `count` connections have ended;
    // whether they did.
    bool waitForConnections(int count) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
