/*
 * Reads a repository through git child processes, packs its branches and tags into a temporary
 * bundle and pushes that to a newly created vault repository. One refs map, read before bundling,
 * feeds the head choice, the counts shown, the push and the tracking refs, so these agree with one
 * another. The checks come first, then the bundle, then the vault, and the wiring last because it
 * needs the change id that the push returns.
 */
#include "versions/hosting/Import.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "versions/store/Words.h"
#include "versions/hosting/Unpacked.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"

#include <cstdio>

namespace {

constexpr std::string_view kBranches = "refs/heads/";
constexpr std::string_view kTags = "refs/tags/";

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// git's own answer decides, so a subfolder of a work tree imports the
// enclosing repository and a bare folder imports itself.
platform::Result<std::string> gitFolder(const std::string& folder) {
    Git::Options options;
    options.in = folder;
    options.quiet = true;
    auto ran = Git::run({"rev-parse", "--absolute-git-dir"}, options);
    const auto out = ran && ran->status == 0 ? std::string(platform::text::trim(ran->out)) : std::string();
    // One empty test covers git that couldn't run, a non-zero exit and blank output, since out
    // stays empty for each of them.
    if (out.empty() || out == "/") return Failure(folder + " isn't a Git repository.").error();
    return out;
}

// The checked-out branch when the bundle carries it, else the first branch by
// name; none for a repository of tags only.
std::optional<std::string> chooseHead(const std::string& folder, const std::map<std::string, std::string>& refs) {
    if (auto here = Git::head(folder); here && refs.count(*here)) return here;
    // The map is sorted by full name, so the first hit is the lowest: with refs/heads/dev and
    // refs/heads/main, dev becomes the head.
    for (const auto& [name, id] : refs)
        if (startsWith(name, kBranches)) return name;
    return std::nullopt;
}

// Only a printed "true" counts as shallow; when git fails the answer is false and the import goes
// on.
bool isShallow(const std::string& folder) {
    Git::Options options;
    options.in = folder;
    options.quiet = true;
    auto ran = Git::run({"rev-parse", "--is-shallow-repository"}, options);
    return ran && ran->status == 0 && platform::text::trim(ran->out) == "true";
}

std::size_t countUnder(const std::map<std::string, std::string>& refs, std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& [name, id] : refs)
        if (startsWith(name, prefix)) ++n;
    return n;
}

// Works in three steps, the remote, the unpacked note and the tracking refs, and returns at the
// first that fails without undoing the earlier ones.
platform::Status wire(const std::string& folder, const std::string& gitDir, const std::string& vaultName,
                      const Repository& repository, const std::string& change,
                      const std::map<std::string, std::string>& refs) {
    Git::Options quiet;
    quiet.in = folder;
    quiet.quiet = true;
    Git::Options loud = quiet;
    loud.quiet = false;

    // Whole lines are compared, so a remote called "ostrel2" doesn't count. When the listing fails
    // this stays false and adding the remote is tried.
    bool hasRemote = false;
    if (auto listed = Git::run({"remote"}, quiet); listed && listed->status == 0) {
        std::size_t start = 0;
        const auto& out = listed->out;
        while (start < out.size()) {
            auto end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            if (out.compare(start, end - start, "ostrel") == 0) hasRemote = true;
            start = end + 1;
        }
    }
    const auto address = "ostrel://" + vaultName;
    // "git remote add" refuses a name that exists, so an existing "ostrel" remote gets the new
    // address instead.
    auto remote = hasRemote ? Git::must({"remote", "set-url", "ostrel", address}, loud)
                            : Git::must({"remote", "add", "ostrel", address}, loud);
    if (!remote) return remote.error();

    // Remote::unpacked reads this note under the same label, which is how a later fetch knows it
    // can skip the change.
    if (auto written = Unpacked::writeOnly(gitDir, repository.label(), change); !written) return written;

    for (const auto& [name, id] : refs) {
        if (!startsWith(name, kBranches)) continue;
        // No git push ran here, so git hasn't recorded what the remote holds. For a branch
        // refs/heads/main this sets refs/remotes/ostrel/main to the id that was sent.
        auto set = Git::must({"update-ref", "refs/remotes/ostrel/" + name.substr(kBranches.size()), id}, loud);
        if (!set) return set.error();
    }
    return {};
}

}  // namespace

namespace Import {

platform::Result<Repository> local(const std::string& folder, const std::optional<std::string>& name,
                                   bool setRemote, const VaultGit& vault, const ProgressText& progress,
                                   std::stop_token stop) {
    const auto tell = [&](const std::string& line) {
        if (progress) progress(line);
    };
    if (stop.stop_requested()) return platform::stoppedError();
    auto gitDir = gitFolder(folder);
    if (!gitDir) return gitDir.error();

    auto vaultName = vault.freeName(name ? *name : platform::files::lastComponent(folder));
    if (!vaultName) return vaultName.error();

    auto refs = Git::refs(folder);
    if (!refs) return refs.error();
    if (refs->empty()) return Failure(*vaultName + " has no commits yet, so there's nothing to import.").error();
    // A bundle of a shallow clone lacks the parents of its oldest commits
    // without naming them, so the vault would hold a repository that no one
    // can clone or fetch.
    if (isShallow(folder))
        return Failure(*vaultName + " is a shallow clone, so part of its history is missing. Run: git fetch "
                                    "--unshallow, then import it again.")
            .error();
    const auto head = chooseHead(folder, *refs);

    tell("Importing " + *vaultName + ": " +
         Words::counted(static_cast<std::int64_t>(countUnder(*refs, kBranches)), "branch", "branches") + ", " +
         Words::counted(static_cast<std::int64_t>(countUnder(*refs, kTags)), "tag", "tags"));

    const auto bundle = Work::folder() + "/import.bundle";
    // The bundle goes however the import ends; a git ended by the stop may
    // leave its lock file beside it.
    struct Remove {
        // A reference, so the bundle path has to be declared before removeBundle: locals are
        // destroyed in reverse order, and the string must outlive this destructor.
        const std::string& path;
        ~Remove() {
            std::remove(path.c_str());
            std::remove((path + ".lock").c_str());
        }
    } removeBundle{bundle};
    Git::Options loud;
    loud.in = folder;
    loud.stop = stop;
    if (auto made = Git::must({"bundle", "create", "--quiet", bundle, "--branches", "--tags"}, loud); !made)
        return made.error();
    // A stop can arrive just after git has finished. Checking once more before create avoids
    // leaving an empty vault repository behind.
    if (stop.stop_requested()) return platform::stoppedError();

    auto repository = vault.create(*vaultName);
    if (!repository) return repository.error();
    // The fourth argument is the tip the push builds on; a repository made a moment ago has none.
    auto change = vault.push(*repository, bundle, Refs{*refs, head}, std::nullopt, progress, stop);
    if (!change) return change.error();

    std::string ending = ".";
    if (setRemote) {
        if (auto wired = wire(folder, *gitDir, *vaultName, *repository, *change, *refs); !wired)
            return wired.error();
        ending = ". Push with: git push ostrel";
    }
    tell(*vaultName + " is in your Vault" + ending);
    return *repository;
}

}  // namespace Import
