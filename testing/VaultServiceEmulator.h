#pragma once
// A small stand-in for the vault service's item API, listening on 127.0.0.1
// with a port of its own, for tests (and the demo) to point the real client
// at through its ordinary server address. It speaks the wire format the
// client relies on and nothing more:
//
//   POST [/<prefix>]/api/vault/<action>   JSON in and out; "Authorization: Bearer <token>"
//                              required (401 {"error": ...} otherwise); the body
//                              must be an object with "app": "vault" (400).
//     items     {"items": [rows not waiting for an upload], "now": date text};
//               "since": only rows updated after that date text
//     put       record: stores the row, {"item": row}; 409 when "version" is
//               not the stored one (a new item takes any, stored plus 1)
//               file: keeps the row waiting, {"upload": {"url", "method": "PUT",
//               "headers"}} for a one-time address
//     commit    after the upload: checks size and "sha256", {"item": row};
//               409 on a mismatch, 404 without an upload
//     download  {"url": a one-time address of the stored file}
//     trash, restore, purge   by "id"; {} (404 for an unknown id)
//     me        {"usage": {...}} counted from the stored rows
//   PUT /upload/<id>?ticket=   the file, streamed to disk; 403 for a wrong ticket
//   GET /files/<id>?ticket=    the stored file, streamed from disk in pieces
//
// Rows carry "id", "space", "data", "key", "travel", "size", "from",
// "created", "updated", "version" and "trashed" while trashed; dates are
// ISO 8601 with milliseconds. Other errors: 400 {"error"} for a malformed
// body, 404 {"error"} for an unknown action.
//
// The vault service's git operations live beside these on the same address
// and token: see VaultGitService.h, reached through git().
//
// Listing, store times and versions follow the item service's rules for
// sync rows (ItemServiceRules.h): strictly after the cursor, store times
// strictly increasing by at least 1 ms, a clock tests can set.
//
// Tests can script the next answer of an action, stall a route (the request
// waits until the emulator goes away or releases it), drip a download slowly,
// hold a transfer part-way, and read what was sent.

#include "testing/LongAnswer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class VaultGitService;

class VaultServiceEmulator {
public:
    explicit VaultServiceEmulator(std::string token = "emulator-token");
    ~VaultServiceEmulator();
    VaultServiceEmulator(const VaultServiceEmulator&) = delete;
    VaultServiceEmulator& operator=(const VaultServiceEmulator&) = delete;

    // "http://127.0.0.1:<port>/"
    std::string baseURL() const;
    int port() const;

    // One request as it arrived. Header names are lower-cased. Upload bodies
    // are not kept (only their length).
    struct Seen {
        std::string method;
        std::string path;  // without the query
        std::map<std::string, std::string> headers;
        std::string body;
        std::uint64_t bodySize = 0;
    };
    std::vector<Seen> requests() const;
    std::optional<Seen> lastRequest(const std::string& path) const;

    // The stored rows (committed or waiting for their upload), by id.
    std::map<std::string, nlohmann::json> rows() const;
    // Where the uploaded bytes of an item lie, when there are any.
    std::optional<std::string> storedFile(const std::string& id) const;
    // Places a file's bytes as if uploaded and committed (for download tests).
    void storeFile(const std::string& id, const std::string& contents, const std::string& space = "zoru");

    // The service's clock (by default the real one) and a number of coming
    // record puts to refuse with 409 whatever their version.
    void setClock(std::function<std::chrono::system_clock::time_point()> clock);
    void forceConflicts(int count);

    // The next call of `action` gets exactly this status and body text.
    void answerNext(const std::string& action, int status, const std::string& body);
    // The next call of `action` gets a 200 answer that long (testing/LongAnswer.h).
    void answerNextLong(const std::string& action, LongAnswer answer);

    enum class Route { call, upload, download };
    // The next request of that route waits without sending anything; a
    // download first sends part of its body. Released by the emulator's end
    // or releaseStalls().
    void stallNext(Route route);
    void releaseStalls();

    // The next upload taken is answered with a body this many bytes long.
    void answerNextUpload(std::uint64_t bytes);

    // Downloads send 64 KiB pieces with this pause between them.
    void dripDownloads(std::chrono::milliseconds pause);

    // Transfers stop once this many body bytes have passed, until
    // releaseHold(); waitForHold() tells when one has stopped there.
    void holdTransfersAt(std::uint64_t bytes);
    bool waitForHold(std::chrono::milliseconds limit);
    void releaseHold();

    // The git operations' side of the same service.
    VaultGitService& git();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
