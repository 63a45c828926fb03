#pragma once
// git's remote-helper protocol for a vault repository kept as a chain of
// "git-bundle" changes. git writes commands on the helper's standard input;
// the answers go to the given output descriptor one line per write, so git
// never waits on buffered output. Lines for people never go there: they
// leave through the progress callback (the helper writes them on standard
// error).
#include "platform/Result.h"
#include "versions/store/Git.h"
#include "versions/store/VaultGit.h"

#include <istream>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Remote {
public:
    // `gitDir` is the git directory git works on (its GIT_DIR). Fails with
    // "Which repository? Use ostrel://<name>." when the address names nothing.
    // A stop asked through `stop` ends the git child or the transfer that
    // runs, and the conversation with a stopped result. `progress` gets the
    // lines for people ("Fetching ...", "Making <name> in your Vault").
    static platform::Result<Remote> make(std::string remoteName, std::string_view address, VaultGit vault,
                                         std::string gitDir, std::stop_token stop = {},
                                         ProgressText progress = {});

    // Reads commands until the input ends. The first failure ends the
    // conversation and is returned; nothing more is written for it.
    platform::Status serve(std::istream& in, int outFd);

    // One push line taken apart.
    struct Update {
        std::string src;  // empty for a deletion
        std::string dst;
        bool force = false;
    };

    // The change ids this git directory already holds.
    std::set<std::string> unpacked() const;
    platform::Status markUnpacked(const std::string& change) const;

    // git's C-style quoting of a reason on an "error" line.
    static std::string quoted(std::string_view reason);

    // The answer to "list" for these refs, one protocol line each (without
    // line ends): "<id> <name>" in name order, "@<head> HEAD" when the head
    // is among them, then the empty line that ends the answer.
    static std::vector<std::string> listing(const Refs& refs);

private:
    Remote(std::string remoteName, std::string repoName, VaultGit vault, std::string gitDir, std::stop_token stop,
           ProgressText progress);
    void progress(const std::string& line) const;

    platform::Status list(bool forPush);
    // With forPush, a repository in the Trash that holds nothing is taken back out.
    platform::Result<std::optional<Repository>> lookUp(bool forPush = false);
    platform::Status onlyBundles(const std::vector<Change>& changes) const;
    std::string option(std::string_view rest);
    platform::Status runBatch(const std::vector<std::string>& batch);
    platform::Status fetch();
    platform::Status push(const std::vector<std::string>& lines);

    // What a push makes of its bundle step: the file to send (none when the
    // vault lacks no object), or the reason every accepted ref fails with.
    struct Bundle {
        std::optional<std::string> file;
        std::optional<std::string> failure;
    };
    platform::Result<std::vector<Update>> parse(const std::vector<std::string>& lines) const;
    std::optional<std::string> decide(const Update& update, std::map<std::string, std::string>& working,
                                      std::vector<std::pair<std::string, std::string>>& pushed) const;
    std::optional<std::string> newHead(const Refs& old, const std::map<std::string, std::string>& working) const;
    platform::Result<Bundle> bundle(const std::vector<std::pair<std::string, std::string>>& pushed,
                                    const Refs& old) const;
    bool cutsHistory(const std::vector<std::string>& revList) const;
    void answer(const std::vector<Update>& updates, const std::vector<std::optional<std::string>>& results,
                const std::optional<std::string>& everyAccepted);
    Git::Options gitOptions(bool quiet) const;
    // git's trimmed standard output; empty when it fails.
    std::string gitOut(const std::vector<std::string>& args) const;
    std::string label() const;
    void out(std::string_view line);

    std::string remoteName_;
    std::string repoName_;
    std::string gitDir_;
    VaultGit vault_;
    std::optional<Repository> repo_;
    bool force_ = false;
    int outFd_ = 1;
    std::stop_token stop_;
    ProgressText progress_;
};
