// A folder, with its git history when it has one, into the vault; and every
// version of a project out as a git bundle.

#include "Front.h"

#include "platform/Text.h"
#include "tools/output/ToolOutput.h"

#include "platform/Files.h"
#include "platform/GitRunner.h"
#include "versions/hosting/GitHub.h"
#include "versions/hosting/GitHubImport.h"
#include "versions/projects/Export.h"
#include "versions/projects/Migrate.h"
#include "versions/store/Git.h"
#include "versions/store/ToolSecrets.h"
#include "versions/store/Words.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <set>

using versions::Project;

using nlohmann::json;

namespace {

// The one --json shape for both import routes below, so a script reads the same keys whether the
// folder had a git history or not. importPlainFolder fills a Report by hand to use it.
json importAnswer(const Project& project, const Migrate::Report& report) {
    return {{"project", project.repo.name}, {"versions", report.versions}, {"branches", report.branches},
            {"tags", report.tags},          {"files", report.files},       {"skipped", report.skipped}};
}

// Changes git holds nowhere (edited, staged or untracked files) would be
// replaced once the folder goes onto its branch: say so before anything is
// made in the vault. Asked as every read of a repository is
// (platform/GitRunner.h), so the folder's own configuration starts no
// program (a file-system monitor, a filter).
void refuseUncommittedWork(const std::string& folder) {
    // Only whether the output is empty counts here: with --porcelain git prints nothing for a
    // folder that has no changes. Files git ignores aren't listed without --ignored, so they don't
    // stop an import.
    auto state = platform::git::read({"status", "--porcelain", "-z", "--untracked-files=all"}, folder);
    // A state that couldn't be read must not pass for an empty one, so this test comes before the
    // text is looked at.
    if (!state.ok()) fail("git couldn't read the state of " + platform::files::lastComponent(folder) + ".");
    if (!state.text.empty())
        fail(platform::files::lastComponent(folder) +
             " has changes git hasn't committed. Commit them (or move them out of the folder), then import again.");
}

// Fills a project that importFolder has already started. The history goes into the vault first;
// only then is the folder itself tied to the result, because the head that attach needs is set in
// the project's names by then, if there is one.
int importGitHistory(Run& run, Project& project) {
    Migrate::Report report = need(Migrate::history(project.folder, project, progress));
    // names.head is optional and is dereferenced only when set. Without one there is nothing to
    // attach the folder to, so the project's state is saved on its own.
    if (project.names.head) need(project.attach(*project.names.head, progress));
    else need(project.saveState());
    if (run.args.json()) {
        emit(importAnswer(project, report));
        return 0;
    }
    std::string line = project.repo.name + " is in your Vault: " + Words::counted(report.versions, "version", "versions") +
                       ", " + Words::counted(report.branches, "branch", "branches") + ", " + Words::counted(report.tags, "tag", "tags") +
                       ".";
    if (!report.skipped.empty()) {
        line += " Left out (git submodules): ";
        // The separator goes before each name but the first: i is 0 there, so two names "a" and
        // "b" come out as "a, b".
        for (std::size_t i = 0; i < report.skipped.size(); ++i) line += (i ? ", " : "") + report.skipped[i];
    }
    tell(line);
    return 0;
}

// The route for a folder without .git: what it holds becomes one version, made by the same save
// the save command uses. There is no older history to carry over, so the report is put together
// here.
int importPlainFolder(Run& run, Project& project) {
    Author who = author(project.vault->grant());
    Version version = need(project.save("First version", who, std::nullopt, progress));
    if (run.args.json()) {
        Migrate::Report report;
        report.versions = 1;
        report.branches = std::int64_t(project.names.branches.size());
        // Counts distinct ids, not paths. If a.txt and b.txt share an id and c.txt has another,
        // three changed entries give files = 2.
        std::set<std::string> contents;
        for (const Entry& entry : version.delta.changed) contents.insert(entry.id);
        report.files = std::int64_t(contents.size());
        emit(importAnswer(project, report));
        return 0;
    }
    tell(project.repo.name + " is in your Vault, at " + version.shortID() + ".");
    return 0;
}

// Every listed repository with --all; else those whose full or short name,
// lower-cased, is among the wanted names, each listed repository once, in
// the listing's order.
std::vector<Import::GitHub::Repo> chosen(const std::vector<Import::GitHub::Repo>& listed,
                                         const std::vector<std::string>& wanted, bool all) {
    // A set of lower-cased names, so "Site" and "site" typed together are one entry. The loop runs
    // over the listing, not over these names, so a repository asked for both as "ann/site" and as
    // "site" is still taken once. A short name takes every listed repository that has it: "site"
    // matches both "ann/site" and "bob/site".
    std::set<std::string> names;
    for (const auto& name : wanted) names.insert(platform::text::lowerASCII(name));
    std::vector<Import::GitHub::Repo> out;
    for (const auto& repo : listed)
        if (all || names.count(platform::text::lowerASCII(repo.fullName)) || names.count(platform::text::lowerASCII(repo.name))) out.push_back(repo);
    return out;
}

// "project" is the last part of the folder the import ended in, not the repository's own name, so
// the two fields can differ.
json gitHubResult(const Import::GitHub::Repo& repo, const Import::GitHub::Migrated& migrated) {
    return {{"repository", repo.fullName},
            {"project", platform::files::lastComponent(migrated.folder)},
            {"folder", migrated.folder},
            {"versions", migrated.report.versions},
            {"branches", migrated.report.branches},
            {"tags", migrated.report.tags},
            {"files", migrated.report.files},
            {"skipped", migrated.report.skipped},
            {"kept", migrated.kept}};
}

// Reached when importGitHub picked nothing: no names given, none that matched, or an empty
// listing. An empty listing fails before the --json test, so a script gets an error there and not
// an empty array.
int listGitHub(Run& run, const std::vector<Import::GitHub::Repo>& listed) {
    if (listed.empty())
        fail(std::string("GitHub shows no repositories for this sign-in. Choose some at ") +
             Import::GitHub::publicWeb + "/apps/" + Import::GitHub::slug + "/installations/new");
    if (run.args.json()) {
        json answer = json::array();
        for (const auto& repo : listed) answer.push_back({{"name", repo.fullName}, {"private", repo.isPrivate}});
        emit(answer);
        return 0;
    }
    tell("GitHub repositories you can bring in (name them, or use --all):");
    for (const auto& repo : listed) std::cout << repo.fullName << (repo.isPrivate ? "  (private)" : "") << '\n';
    std::cout << std::flush;
    return 0;
}

int importGitHub(Run& run, const std::shared_ptr<const VaultGit>& vault) {
    namespace gh = Import::GitHub;
    // The first positional is the word "github" itself. importFolder has checked that it is there,
    // so begin() + 1 is valid; with nothing after it, wanted is empty and the listing is shown
    // unless --all is given.
    std::vector<std::string> wanted(run.args.positional().begin() + 1, run.args.positional().end());
    const std::string into = resolvePath(run.here, run.args.option("--into").value_or(run.here));
    const auto seams = gh::Seams::system(run.secrets, say);
    // Must stay ahead of the gh::token call: by the time a token is asked for, the one kept under
    // this service and account is gone.
    if (run.args.flag("--sign-in")) ToolSecrets::remove(run.secrets, gh::tokenService, gh::tokenAccount);
    auto given = run.args.option("--token");
    // Overwrites what --token gave, so the file wins when both are there. A file that yields no
    // token ends the run; it doesn't fall back to --token.
    if (auto file = run.args.option("--token-file")) given = need(gh::tokenFromFile(*file));
    const std::string token = need(gh::token(given, false, seams));
    const auto listed = need(gh::repositories(token, seams));
    const auto picked = chosen(listed, wanted, run.args.flag("--all"));
    // Comes before makeFolders, so that merely listing the repositories creates no --into folder.
    if (picked.empty()) return listGitHub(run, listed);
    need(platform::files::makeFolders(into));
    json results = json::array();
    // Tests each result instead of using need, so one repository that fails is told about and the
    // rest still go ahead. With three picked and one failing, results holds two and the last line
    // says "2 of 3 brought in".
    for (const auto& repo : picked) {
        auto migrated = gh::migrate(repo, token, into, vault, seams, progress);
        if (migrated) results.push_back(gitHubResult(repo, *migrated));
        else tell(repo.fullName + " wasn't brought in: " + migrated.error().message);
    }
    if (run.args.json()) {
        emit(results);
        return 0;
    }
    tell(std::to_string(results.size()) + " of " + std::to_string(picked.size()) +
         " brought in. Nothing on GitHub was changed; to archive one there, open its Settings page on " +
         gh::publicWeb + ".");
    return 0;
}

}  // namespace

// The vault is opened before the arguments are looked at. Only the exact word "github" chooses the
// hosted route, so a local folder of that name can be given as ./github.
int importFolder(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which folder: ostrel-git import <folder>");
    if (rest[0] == "github") return importGitHub(run, vault);
    const std::string folder = resolvePath(run.here, rest[0]);
    // Checked before the vault gets a project that could never be filled.
    if (!platform::files::isDirectory(folder)) fail(folder + " isn't a folder.");
    // Tests that .git exists, not that it is a folder: in a git worktree or submodule it is a
    // file, and that too takes the history route.
    const bool hasGit = platform::files::exists(platform::files::join(folder, ".git"));
    if (hasGit) refuseUncommittedWork(folder);
    Project project = need(Project::start(folder, run.args.option("--name"), vault));
    return hasGit ? importGitHistory(run, project) : importPlainFolder(run, project);
}

int exportBundle(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say where: ostrel-git export <file.bundle>");
    // The export only reads: run from a folder inside the project, it is
    // the enclosing project's, where commands that write are refused.
    std::string root = run.here;
    // Climbs from the current folder to the nearest one with a state file. From /a/b/c with the
    // state in /a, it tests /a/b/c, then /a/b, and stops at /a. An empty path or "/" ends the
    // climb, since neither has a parent to go on to.
    while (!root.empty() && root != "/" && !platform::files::exists(root + "/.ostrel/state.json"))
        root = platform::files::parent(root);
    // The loop ends both on a hit and when it runs out of parents, so the test is made again.
    // Without a hit, root goes back to the current folder, so that Project::open is asked about
    // the place the command was run from and not about "/".
    if (root.empty() || !platform::files::exists(root + "/.ostrel/state.json")) root = run.here;
    Project project = need(Project::open(root, vault, progress));
    // Resolved against the current folder, not the project's root found above: run in /a/b/c,
    // "out.bundle" is meant for /a/b/c even when the project is /a.
    const std::string file = resolvePath(run.here, rest[0]);
    Export::Written written = need(Export::bundle(project, file, progress));
    for (const auto& name : written.leftOut)
        tell("Left out of the bundle: the " + name + ", a name git doesn't allow.");
    // Only the last part of the path is shown, so the git command in the sentence is to be run in
    // the folder that holds the bundle.
    const std::string name = platform::files::lastComponent(file);
    tell(name + " holds every version. Open it anywhere with: git clone " + name + " <folder>");
    return 0;
}
