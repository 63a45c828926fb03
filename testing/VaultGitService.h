#pragma once
// The git side of the vault service emulator (VaultServiceEmulator owns one;
// reach it through emulator.git()). It speaks the repository operations the
// command-line tools use, on the same address and bearer token:
//
//   POST [/<prefix>]/api/git/<operation>   JSON in and out; the body must be an
//        object with "app": "git" and "from": "git" (400 otherwise); a wrong
//        bearer token gets 401 {"error"}.
//     repos    {"repos": [{"id", "name", "key", "tip"?, "trashed"? (a date text)}]},
//              the Trash included, in the order they were made
//     create   "id" (lower-case UUID), "name", "key" (sealed texts); {} ; 409 for a taken id
//     trash, restore   by "id"; {} ; 404 {"error"} for an unknown id
//     fetch    "id", "have", "lean": {"repo": {"tip"?}, "changes": [...]} oldest
//              first, each {"id", "parent"?, "meta", "format", "size", "full",
//              "url"? (a download address, for changes with a file)}; a lean
//              fetch leaves out "meta" of the changes in "have"
//     push     "id", "change", "meta", "size", "full", "format", "expect"?:
//              409 {"error": staleTip} unless "expect" is the repository's tip
//              (absent for an empty repository); size 0 adds the change at
//              once and answers {}; otherwise {"upload": {"url", "method":
//              "PUT", "headers"}} and the change waits for its file
//     commit   "id", "change": adds a change whose file arrived whole; 404
//              without a push, 409 for a short upload or a tip that moved
//   PUT or POST /git-upload/<change>?ticket=   the locked file (403 for a wrong ticket)
//   GET  /git-files/<change>?ticket=           a stored file
//
// Tests can script the next answer of an operation or of a transfer, plant
// raw repository entries (sealed under another key, damaged, odd fields),
// and read what is stored. Requests are recorded in the emulator's list.

#include "testing/VaultServiceEmulator.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace testing_support {

class VaultGitService {
public:
    // The 409 sentence of a push or commit whose expected tip is stale.
    static constexpr std::string_view staleTip =
        "Someone changed this repository in your Vault since you last fetched it. Fetch it and try again.";

    struct Wiring {
        httplib::Server& server;
        std::function<std::string()> base;  // "http://127.0.0.1:<port>/"
        std::string token;
        std::string files;  // folder for stored change files
        std::function<void(VaultServiceEmulator::Seen)> record;
    };
    explicit VaultGitService(Wiring wiring);
    ~VaultGitService();
    VaultGitService(const VaultGitService&) = delete;
    VaultGitService& operator=(const VaultGitService&) = delete;

    // The next call of `operation` gets exactly this status and body text.
    void answerNext(const std::string& operation, int status, const std::string& body);
    // The next call of `operation` gets a 200 answer that long (testing/LongAnswer.h).
    void answerNextLong(const std::string& operation, LongAnswer answer);
    // The next upload or download is answered with this status and no body.
    void failNextUpload(int status);
    void failNextDownload(int status);
    // Uploads are taken as usual until, from now on, more than `bytes` have
    // arrived: the upload that goes past and every one after it is answered
    // with this status and its bytes dropped, as a service that went away
    // part-way through a send. Off again with failUploadsPast(std::nullopt).
    void failUploadsPast(std::optional<std::uint64_t> bytes, int status = 503);
    // While on, an upload takes its first bytes and then waits, as a slow
    // line would, until this is turned off (or the emulator ends).
    void stallUploads(bool on);

    // Called once, on the service's thread, when the next change has been
    // added to its repository and before the answer goes out: what a client
    // would meet if it ended right after the vault took its change.
    void onNextCommit(std::function<void()> hook);

    // Adds a repository entry exactly as given (it is listed by "repos" and
    // may be fetched when its "id" is a lower-case UUID).
    void plant(const nlohmann::json& entry);

    // The repository entries as "repos" lists them, and one repository's
    // changes as a full fetch lists them (addresses left out).
    std::vector<nlohmann::json> repositories() const;
    std::vector<nlohmann::json> changes(const std::string& repository) const;
    // Where the stored file of a change lies, when it has one.
    std::optional<std::string> changeFile(const std::string& change) const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
