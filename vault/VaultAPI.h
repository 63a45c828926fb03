#pragma once
// The app's HTTPS client of the vault service. Every item operation is one
// JSON POST to "<server>/api/vault/<action>"; file contents travel separately
// to and from the one-transfer addresses the service hands out, streamed
// between the file and the network so that no file is held in memory.
//
// Everything sent is already sealed by the callers: the service sees only
// ids, sizes, dates, versions and sealed text. The bearer token goes only to
// the action requests, never to transfer addresses, and is never logged,
// printed or put into an error.
//
// Addresses must be https; plain http is allowed only to this computer
// (127.0.0.0/8, ::1, localhost), where the test emulators listen. Time-outs
// are idle time-outs: a transfer that keeps moving is never cut off, however
// long it takes.
//
// Calls block the calling thread; run them off the GUI thread. One instance
// serves overlapping requests from several threads (nothing in it changes).
//
// Failures are VaultError values (vault/crypto/VaultError.h), recognisable
// with VaultError::from(), except a body that cannot be written as JSON and
// file-system failures (a file to upload that cannot be read, a download that
// cannot be written), which come as they are. A transfer ended through its
// stop token is a stopped result (platform::Result::wasStopped()), not an
// error.

#include "platform/Result.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include <chrono>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

class VaultAPI {
public:
    // Idle time-outs: how long a request may wait for the next byte.
    struct Timeouts {
        std::chrono::seconds session{30};  // downloads
        std::chrono::seconds request{60};  // action calls and uploads
    };

    // The maker's public vault-service address. Nothing uses it: the server
    // always comes from the grant.
    static constexpr std::string_view live = "https://vault.ostrel.app/";

    // `server` is the base address from the grant; `from` the calling app's
    // name ("zoru"); without a token requests carry no Authorization header.
    VaultAPI(std::string server, std::string from, std::optional<std::string> token);
    VaultAPI(std::string server, std::string from, std::optional<std::string> token, Timeouts timeouts);

    const std::string& server() const { return server_; }
    const std::string& from() const { return from_; }
    bool hasToken() const { return token_.has_value(); }

    // One action: the caller's keys plus "app": "vault" and "from" (these two
    // replace caller keys of the same name). Returns the answer object (an
    // empty object when a 200 answer is not one). An answer longer than
    // platform::transfer::maxActionAnswerBytes is cut off: server(0, "Bad answer.").
    platform::Result<nlohmann::json> call(std::string_view action,
                                          const nlohmann::json& body = nlohmann::json::object()) const;

    // Sends `file` as the whole body of the request an "upload" object of a
    // "put" answer describes ("url", "method" default PUT, "headers").
    platform::Status upload(const std::string& file, const nlohmann::json& upload, std::stop_token stop = {}) const;

    // Fetches an address with a plain GET into a new file "ostrel-vault-<UUID>"
    // in the temporary folder and returns its path. The caller deletes it.
    // With a limit, a body longer than that many bytes fails the download.
    // A failed or stopped download leaves no file behind.
    platform::Result<std::string> download(std::string_view address, std::uint64_t limit = 0,
                                           std::stop_token stop = {}) const;

    // Shows the server and app, never the token.
    friend void PrintTo(const VaultAPI& api, std::ostream* out);

private:
    std::string server_;
    std::string from_;
    std::optional<std::string> token_;
    Timeouts timeouts_;
};
