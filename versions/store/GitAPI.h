#pragma once
// The tools' client of the vault service's git operations, and the run's
// private work folder.
//
// Every operation is one JSON POST to "<server>/api/git/<operation>" with the
// grant's bearer token; the service's status codes become the tools' English
// sentences (below). Change files never pass through these calls: the service
// hands out signed addresses, and upload/download stream a file to or from
// such an address without holding it in memory. A signed address carries its
// own authority, so the token never goes there.
//
// Addresses must be https; plain http is allowed only to this computer
// (127.0.0.0/8, ::1, localhost), where the test emulator listens. Redirects
// are not followed. The one time limit is an idle one of 60 seconds (or the
// whole seconds, 1 to 3600, in OSTREL_GIT_WAIT): a transfer that keeps moving
// is never cut off. One that has had nothing move for a quarter of that is
// told to whenQuiet's notice, once a run, so the user hears that the vault
// isn't answering long before the wait gives up.
//
// Calls block the calling thread; the tools make one at a time. Nothing in a
// GitAPI changes after it is made. The token is never logged, printed or put
// into an error.
//
// Failures (all Failure sentences, carried as platform::Error):
//   call     transport failure   "Ostrel Vault can't be reached (<why>). Check your connection and try again."
//            an answer longer than platform::transfer::maxActionAnswerBytes
//                                "Bad answer from the server."
//            401                 "Your Vault connection has ended. Run: <tool> connect"
//            404 without "error", 503
//                                "Versions in Ostrel Vault are coming soon."
//            any other but 200   the answer's "error" string, else "Something went wrong. Try again."
//   upload, download: no usable address  "Bad answer from the server."
//   upload   transport failure   "The upload didn't finish (<why>). Try again."
//            status other than 200  "The upload didn't finish. Try again."
//   download transport failure   "The download didn't finish (<why>). Try again."
//            status other than 200  "The download didn't finish. Try again."
// A transfer ended through its stop token is a stopped result
// (platform::Result::wasStopped()), not one of these failures.
// A 401 only tells the user to connect again; the kept grant stays until
// "connect" replaces it or "disconnect" removes it.

#include "platform/Result.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <stop_token>
#include <string>
#include <string_view>

class GitAPI {
public:
    // `server` is the grant's service address, `token` its bearer token.
    GitAPI(std::string server, std::string token);

    const std::string& server() const { return server_; }

    // One operation. The body is the caller's object with "app" and "from"
    // both set to "git" (replacing keys of those names). Returns the answer's
    // object; a 200 answer that is not a JSON object gives the empty object.
    platform::Result<nlohmann::json> call(std::string_view operation,
                                          const nlohmann::json& body = nlohmann::json::object()) const;

    // Sends the file as the whole body of the request that `target` describes:
    // "url" (required), "method" (default "PUT") and "headers" (an object of
    // strings; any value that is not a string drops them all). A header that
    // would break the request apart (a line break in it) makes the target no
    // usable address. Nothing else is added.
    platform::Status upload(const std::string& file, const nlohmann::json& target, std::stop_token stop = {}) const;
    // The same with `size` bytes read from an open stream.
    platform::Status upload(std::FILE* source, std::uint64_t size, const nlohmann::json& target,
                            std::stop_token stop = {}) const;

    // A plain GET of the address into a new file "down-<UUID>" of the work
    // folder, or "<process id>-down-<UUID>" of `folder` when one is given;
    // returns its path. The caller removes it when done. With a limit, a
    // body longer than that many bytes fails the download. A failed or
    // stopped download leaves no file behind.
    platform::Result<std::string> download(std::string_view address, std::uint64_t limit = 0,
                                           std::stop_token stop = {}, const std::string& folder = {}) const;

    static constexpr std::string_view waitVariable = "OSTREL_GIT_WAIT";
    // The notice for a vault that has stopped answering: called at most once
    // a run, on the waiting call's thread, while the call still waits.
    static void whenQuiet(std::function<void()> notice);
    static constexpr std::string_view quietSentence = "Ostrel Vault isn't answering; still trying…";

    // Shows the server, never the token.
    friend void PrintTo(const GitAPI& api, std::ostream* out);

private:
    std::string server_;
    std::string token_;
};

namespace Work {

// The run's private temporary folder: "ostrel-git-<pid>-<8 hex digits>" in
// the temporary folder ($TMPDIR, else /tmp), made on first use with mode 0700
// and never taken over from someone else (a name already present is passed
// over for a new one). A failure to make it is not reported here: writes into
// it then fail with their own errors. Both tools use the same pattern.
const std::string& folder();

// Removes the work folder and everything in it; never fails. The next use of
// folder() makes it again. Both command lines call it before every exit.
void clean();

// Removes the work folder for good, from any thread: folder() then names a
// folder that is never made, so a run still writing gets errors instead of
// files left behind. For the way out after a signal.
void abandon();

// Removes the work folders of this user's earlier runs whose process is gone
// (a run ended by SIGKILL or a crash); both command lines call it as they
// start. A folder whose process still runs is left alone.
void sweep();

}  // namespace Work
