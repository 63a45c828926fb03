/*
 * Brings a GitHub repository into the vault in one of two ways. Both start with mirror, which
 * clones the repository's refs into a work folder. importOne hands that clone to Import::local,
 * then makes a working clone in the user's folder and wires its remotes; migrate passes the
 * history to a new project and adds issues, pull requests and releases as a JSON file. The steps
 * run in order and stop at the first failure that matters, leaving on disk what earlier steps
 * made. The mirror is removed only after the last step that reads it.
 */
#include "versions/hosting/GitHubImport.h"

#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Text.h"
#include "versions/store/Words.h"
#include "versions/hosting/Import.h"
#include "versions/hosting/Unpacked.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <set>

namespace VaultGitFiles {

// Compares in lower case, so "App" and "app" count as one name. With "App" and "app 2" in the
// folder, the name "app" gives "app 3". Nothing is created here; that is left to the caller.
std::string freeName(const std::string& name, const std::string& folder) {
    std::set<std::string> taken;
    for (const auto& entry : platform::files::names(folder)) taken.insert(platform::text::lowerASCII(entry));
    std::string candidate = name;
    for (int number = 2; taken.count(platform::text::lowerASCII(candidate)); ++number) candidate = name + " " + std::to_string(number);
    return platform::files::join(folder, candidate);
}

}  // namespace VaultGitFiles

namespace Import::GitHub {

namespace {

using nlohmann::json;

Git::Options in(const std::string& folder, bool quiet = false) {
    Git::Options options;
    options.in = folder;
    options.quiet = quiet;
    return options;
}

// Every branch of the working clone tracks the same branch in the vault, and
// the clone's remote-tracking refs say what the vault holds.
platform::Status wireWorkingClone(const std::string& work, const std::string& mirrorFolder, const Repo& repository,
                                  const std::string& vaultName) {
    // The clone came from the local mirror, so its "origin" points at a folder that will soon be
    // deleted. It is renamed first and then given GitHub's address; plain pushes go to the vault.
    const std::vector<std::vector<std::string>> steps = {
        {"remote", "rename", "origin", "github"},
        {"remote", "set-url", "github", repository.cloneURL},
        {"remote", "add", "ostrel", "ostrel://" + vaultName},
        {"config", "remote.pushDefault", "ostrel"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (auto done = Git::must(steps[i], in(work, i == 0)); !done) return done.error();
    auto refs = Git::refs(mirrorFolder);
    if (!refs) return refs.error();
    const std::string heads = "refs/heads/";
    for (const auto& [ref, commit] : *refs) {
        if (ref.rfind(heads, 0) != 0) continue;
        const std::string branch = ref.substr(heads.size());
        // Writes the tracking ref directly instead of fetching from the vault, as the commit is
        // already in the clone. "refs/heads/fix/a" becomes "refs/remotes/ostrel/fix/a".
        if (auto set = Git::must({"update-ref", "refs/remotes/ostrel/" + branch, commit}, in(work)); !set)
            return set.error();
        // The clone already has the default branch, so creating it would fail; it gets its
        // upstream after the loop. Failures here are let pass and leave that branch without
        // tracking.
        if (branch != repository.defaultBranch)
            (void)Git::run({"branch", "--track", "--", branch, "refs/remotes/ostrel/" + branch}, in(work, true));
    }
    (void)Git::run({"branch", "--set-upstream-to=ostrel/" + repository.defaultBranch, "--", repository.defaultBranch},
                   in(work, true));
    return {};
}

// GitHub's own objects nest a few levels; one nested far deeper is no issue,
// and writing it out would recurse that deep.
constexpr std::size_t maxDepth = 32;
// The most github.json holds, as written; an answer can't make it grow
// past that (each level of nesting indents every line below it).
constexpr std::size_t maxKeptBytes = 64u << 20;

// Walks with its own stack, since recursion would itself go as deep as the input. The entry is
// level 1 and plain values don't count: 32 nested arrays or objects pass, 33 fail.
bool shallow(const json& value) {
    std::vector<std::pair<const json*, std::size_t>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [at, depth] = open.back();
        open.pop_back();
        if (!at->is_structured()) continue;
        if (depth > maxDepth) return false;
        for (const auto& inner : *at) open.emplace_back(&inner, depth + 1);
    }
    return true;
}

// The bytes an entry takes in the file, two levels in.
std::size_t keptSize(const json& entry) {
    const std::string text = entry.dump(2, ' ', false, json::error_handler_t::replace);
    // Each line is indented by four more blanks in the file. An entry {"a": 1} dumps to 12 bytes
    // on 3 lines, so it counts as 12 + 4 * 3 = 24.
    return text.size() + 4 * (std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
}

// GitHub's issues, pull requests or releases, every page; what was read
// before a failure is kept. Entries nested past maxDepth are left out, and
// reading ends once `budget` (the bytes the file may still take) is spent.
json extras(const std::string& path, const std::string& token, const Seams& seams, std::size_t& budget) {
    json all = json::array();
    for (int number = 1; number <= 100; ++number) {
        auto body = data(path + "&page=" + std::to_string(number), token, seams);
        if (!body) break;
        json page = json::parse(*body, nullptr, false);
        if (page.is_discarded()) break;
        if (!page.is_array()) page = json::array();
        std::size_t objects = 0;
        for (auto& entry : page) {
            if (!entry.is_object()) continue;
            // Counted before the depth check, so that leaving out a deep entry doesn't make a full
            // page look like the last one.
            ++objects;
            if (!shallow(entry)) continue;
            const std::size_t size = keptSize(entry);
            // The first entry that doesn't fit ends this kind; budget keeps the remainder, which
            // the next kind may still use.
            if (size > budget) return all;
            budget -= size;
            all.push_back(std::move(entry));
        }
        // A page with fewer than 100 objects is the last. With exactly 200 entries, a third, empty
        // page is asked for.
        if (objects < 100) break;
    }
    return all;
}

// Returns the kinds that were kept. A failed download only shortens or drops a kind; an error
// comes back only when the folder or the file can't be written.
platform::Result<std::vector<std::string>> keepExtras(const Repo& repository, const std::string& token,
                                                      const std::string& folder, const Seams& seams,
                                                      const std::function<void(const std::string&)>& progress) {
    const std::string base = "/repos/" + repository.fullName;
    // state=all is needed because GitHub lists only open issues and pull requests by default. The
    // order matters as well: the kinds share one budget, so issues are served first.
    const std::pair<const char*, std::string> kinds[] = {
        {"issues", base + "/issues?state=all&per_page=100"},
        {"pulls", base + "/pulls?state=all&per_page=100"},
        {"releases", base + "/releases?per_page=100"},
    };
    // nlohmann's json keeps object keys sorted, at every level, as the file wants.
    json file = json::object();
    std::vector<std::string> kept;
    std::size_t budget = maxKeptBytes;
    for (const auto& [kind, path] : kinds) {
        json list = extras(path, token, seams, budget);
        if (list.empty()) continue;
        file[kind] = std::move(list);
        kept.push_back(kind);
    }
    if (kept.empty()) return kept;
    file["from"] = "github";
    file["repository"] = repository.fullName;
    file["brought"] = Version::clock(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                                         .count() - 978307200.0);
    const std::string state = platform::files::join(folder, ".ostrel");
    if (auto made = platform::files::makeFolders(state); !made) return made.error();
    if (auto written = platform::files::writeAtomically(platform::files::join(state, "github.json"), file.dump(2));
        !written)
        return written.error();
    std::sort(kept.begin(), kept.end());
    std::string words;
    for (const auto& kind : kept) words += (words.empty() ? "" : ", ") + kind;
    if (progress) progress("Kept " + words + " from GitHub");
    return kept;
}

}  // namespace

platform::Result<std::string> mirror(const Repo& repository, const std::string& token, const Seams& seams) {
    auto base = bases(seams);
    if (!base) return base.error();
    // The token is offered to the host that the clone address names, so this must come before the
    // clone.
    if (!platform::http::sameHost(repository.cloneURL, base->web))
        return Failure("GitHub gave " + Words::shownLine(repository.fullName) + " a clone address that isn't on GitHub: " +
                       Words::shownLine(repository.cloneURL) + ". Nothing was fetched.")
            .error();
    const std::string folder = platform::files::join(Work::folder(), repository.name + ".git");
    Git::Options options;
    // The environment keeps the token off git's command line, which the process list shows. With
    // prompts off, a refused token fails instead of waiting for input.
    options.env = {{"OSTREL_GITHUB_TOKEN", token}, {"GIT_TERMINAL_PROMPT", "0"}};
    // The empty helper must come first: it clears helpers configured elsewhere, which might
    // otherwise answer or store the token. The second is a shell function tied to the clone
    // address's origin; the shell that git starts expands $OSTREL_GITHUB_TOKEN, not this program.
    auto cloned = Git::must({"-c", "credential.helper=", "-c",
                             "credential." + platform::http::origin(repository.cloneURL) +
                                 ".helper=!f() { echo username=x-access-token; echo "
                                 "\"password=$OSTREL_GITHUB_TOKEN\"; }; f",
                             "clone", "--quiet", "--mirror", "--", repository.cloneURL, folder},
                            options);
    if (!cloned) return cloned.error();
    return folder;
}

platform::Result<std::string> importOne(const Repo& repository, const std::string& token, const std::string& into,
                                        const VaultGit& vault, const Seams& seams, const ProgressText& progress) {
    const auto tell = [&](const std::string& line) {
        if (progress) progress(line);
    };
    tell("Fetching " + repository.fullName + " from GitHub");
    auto mirrorFolder = mirror(repository, token, seams);
    if (!mirrorFolder) return mirrorFolder.error();
    auto brought = Import::local(*mirrorFolder, repository.name, false, vault, progress);
    if (!brought) return brought.error();
    const std::string work = VaultGitFiles::freeName(brought->name, into);
    // Cloned from the mirror, so neither the token nor a second download is needed.
    if (auto cloned = Git::must({"clone", "--quiet", "--", *mirrorFolder, work}); !cloned) return cloned.error();
    if (auto wired = wireWorkingClone(work, *mirrorFolder, repository, brought->name); !wired) return wired.error();
    // Absolute, because the path is used from this process, whose current folder needn't be the
    // clone.
    auto gitDir = Git::must({"rev-parse", "--absolute-git-dir"}, in(work));
    if (!gitDir) return gitDir.error();
    auto chain = vault.chain(*brought);
    if (!chain) return chain.error();
    std::string ids;
    for (const auto& change : chain->changes) ids += change.id + "\n";
    const std::string notes = platform::files::join(*gitDir, "ostrel");
    if (auto made = platform::files::makeFolders(notes); !made) return made.error();
    ids = platform::text::lowerASCII(ids);
    if (auto written = platform::files::writeAtomically(Unpacked::file(*gitDir, brought->label()), ids); !written)
        return written.error();
    (void)platform::files::removeTree(*mirrorFolder);
    tell(repository.fullName + " is in your Vault, and checked out at " + work);
    return work;
}

platform::Result<Migrated> migrate(const Repo& repository, const std::string& token, const std::string& into,
                                   const std::shared_ptr<const VaultGit>& vault, const Seams& seams,
                                   const std::function<void(const std::string&)>& progress) {
    if (progress) progress("Fetching " + repository.fullName + " from GitHub");
    auto mirrorFolder = mirror(repository, token, seams);
    if (!mirrorFolder) return mirrorFolder.error();
    auto vaultName = vault->freeName(repository.name);
    if (!vaultName) return vaultName.error();
    Migrated result;
    // Two names are settled: one from the vault, then a folder name built on it that is free in
    // into. The project takes the folder's name, number included.
    result.folder = VaultGitFiles::freeName(*vaultName, into);
    if (auto made = platform::files::makeFolders(result.folder); !made) return made.error();
    auto project = versions::Project::start(result.folder, platform::files::lastComponent(result.folder), vault);
    if (!project) return project.error();
    auto report = Migrate::history(*mirrorFolder, *project, progress);
    if (!report) return report.error();
    result.report = std::move(*report);
    (void)platform::files::removeTree(*mirrorFolder);
    auto kept = keepExtras(repository, token, result.folder, seams, progress);
    if (!kept) return kept.error();
    result.kept = std::move(*kept);
    // Exactly one of the two runs: attach needs a head name, and without one the state is saved
    // directly.
    if (project->names.head) {
        if (auto attached = project->attach(*project->names.head, progress); !attached) return attached.error();
    } else if (auto saved = project->saveState(); !saved) {
        return saved.error();
    }
    if (progress) progress(repository.fullName + " is in your Vault, at " + result.folder);
    return result;
}

}  // namespace Import::GitHub
