// ostrel-git: one command on the project in the current folder, or on the
// vault as a whole, then exit. Human lines go to standard error as
// "ostrel: " sentences; with --json at most one JSON answer goes to standard
// output, last. The work folder is removed before every exit.

#include "Front.h"

#include "platform/Services.h"
#include "tools/output/ToolOutput.h"
#include "versions/hosting/GitHub.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

const char* const kUsage =
    "ostrel-git: versions of your projects, in your Ostrel Vault\n"
    "\n"
    "  ostrel-git init [--name <name>]          start keeping this folder's versions\n"
    "  ostrel-git save -m \"what changed\"        save a version of this folder\n"
    "  ostrel-git status [--json]               what's changed since the last version\n"
    "  ostrel-git history [--all] [--json]      the versions, newest first\n"
    "  ostrel-git restore <version|branch|tag>  go back: make the folder match a version (what's here is saved first)\n"
    "  ostrel-git compare <a> [<b>] [--json]    what differs between two versions (or a version and the folder)\n"
    "  ostrel-git branch <name>                 a new branch from here;   ostrel-git switch <name> goes to one\n"
    "  ostrel-git tag <name> [<version>]        a name that never moves\n"
    "  ostrel-git fetch                         what other Macs saved\n"
    "  ostrel-git clone <project> [folder]      a project from your Vault into a new folder\n"
    "  ostrel-git projects                      every project in your Vault\n"
    "  ostrel-git link <project>                this folder already holds a project that's in your Vault: join them, touching no file\n"
    "  ostrel-git import <folder> [--name <name>]       bring a folder in, with its whole git history if it has one\n"
    "  ostrel-git import github [owner/repo \xE2\x80\xA6] [--all] [--into <folder>] [--token-file <file>] [--sign-in]\n"
    "      the GitHub token: GITHUB_TOKEN, or the first line of --token-file (- for standard input); --token <token>\n"
    "      is hidden from the process list at start, but another user can catch it there before: prefer those two\n"
    "  ostrel-git export <file.bundle>          the way out: every version as a git bundle\n"
    "  ostrel-git trash <project>               to the Vault's Trash for 30 days;  restore-project <project> is the Undo\n"
    "  ostrel-git connect                       connect this Mac to your Vault (open and unlock Ostrel Vault first)\n"
    "  ostrel-git disconnect                    forget the connection on this Mac (your Vault keeps every project)\n";

// Version times count from 2001, the C library's from 1970.
std::string when(Model::Time time) { return localTime(time + Model::referenceToUnix); }

json filesOut(const Delta& delta, const Manifest& older) {
    json out = json::array();
    for (const auto& entry : delta.changed) {
        auto before = older.entries.find(entry.path);
        out.push_back({{"path", entry.path},
                       {"size", entry.size},
                       {"id", entry.id},
                       {"before", before == older.entries.end() ? json(nullptr) : json(before->second.id)}});
    }
    return out;
}

// ---- The commands -----------------------------------------------------------

int help(Run&) {
    std::cout << kUsage << std::flush;
    return 0;
}

int connect(Run&) {
    Grant grant = need(Grant::connect());
    tell("This Mac is connected to the Vault of " + grant.email + ".");
    return 0;
}

int disconnect(Run&) {
    Grant::forget();
    tell("Forgotten. Your Vault keeps every project.");
    return 0;
}

int projects(Run& run) {
    auto vault = openVault();
    auto list = need(vault->repositories(true));
    if (run.args.json()) {
        json out = json::array();
        for (const auto& repo : list)
            out.push_back({{"id", repo.label()}, {"name", repo.name}, {"trashed", repo.trashed}});
        emit(out);
    } else if (list.empty()) {
        tell("No projects in your Vault yet. Try: ostrel-git init");
    } else {
        for (const auto& repo : list) std::cout << repo.name << (repo.trashed ? "  (in the Trash)" : "") << '\n';
    }
    return 0;
}

int init(Run& run) {
    auto vault = openVault();
    Project project = need(Project::start(run.here, run.args.option("--name"), vault));
    tell(project.repo.name + " is a Ostrel project now. Save its first version with: ostrel-git save -m \"First version\"");
    return 0;
}

int save(Run& run) {
    auto vault = openVault();
    auto message = run.args.option("-m");
    if (!message) message = run.args.option("--message");
    if (!message || message->empty()) fail("Say what changed: ostrel-git save -m \"what changed\"");
    Project project = need(Project::open(run.here, vault));
    Author who = author(vault->grant());
    Version version = need(project.save(*message, who, std::nullopt, progress));
    if (run.args.json()) {
        emit(versionOut(version));
    } else {
        tell("Saved " + version.shortID() + " on " + project.head.branch.value_or("?") + ": " +
             std::to_string(version.delta.changed.size()) + " changed, " +
             std::to_string(version.delta.removed.size()) + " removed.");
    }
    return 0;
}

int status(Run& run) {
    auto vault = openVault();
    Project project = need(Project::open(run.here, vault));
    Project::Status state = need(project.status());
    const Version* head = headVersion(project);
    if (run.args.json()) {
        json removed = json::array();
        for (const auto& path : state.delta.removed) removed.push_back(path);
        emit({{"project", project.repo.name},
              {"branch", project.head.branch ? json(*project.head.branch) : json(nullptr)},
              {"version", head ? versionOut(*head) : json(nullptr)},
              {"changed", filesOut(state.delta, state.base)},
              {"removed", removed},
              {"clean", state.delta.isEmpty()}});
        return 0;
    }
    std::string line = project.repo.name + ", on " + project.head.branch.value_or("no branch");
    if (head) line += " at " + head->shortID() + " (" + head->title() + ", " + when(head->time) + ")";
    else line += ", no versions yet";
    std::cout << line << '\n';
    if (state.delta.isEmpty()) std::cout << "Nothing changed since then.\n";
    for (const auto& entry : state.delta.changed)
        std::cout << "  changed  " << entry.path << "  " << words(entry.size) << '\n';
    for (const auto& path : state.delta.removed) std::cout << "  removed  " << path << '\n';
    return 0;
}

int history(Run& run) {
    auto vault = openVault();
    Project project = need(Project::open(run.here, vault));
    const auto& rest = run.args.positional();
    std::optional<std::string> from;
    if (!rest.empty()) from = rest.front();
    auto list = need(project.history(from, run.args.flag("--all")));
    if (run.args.json()) {
        json out = json::array();
        for (const auto& version : list) out.push_back(versionOut(version));
        emit(out);
    } else if (list.empty()) {
        std::cout << "No versions yet.\n";
    } else {
        for (const auto& v : list)
            std::cout << v.shortID() << "  " << when(v.time) << "  " << v.author.name << "  " << v.title() << '\n';
    }
    return 0;
}

int compare(Run& run) {
    auto vault = openVault();
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which versions: ostrel-git compare <a> [<b>]");
    Project project = need(Project::open(run.here, vault));
    Manifest older = need(project.manifest(need(project.resolve(rest[0]))));
    Manifest newer = rest.size() > 1 ? need(project.manifest(need(project.resolve(rest[1])))) : need(project.scan());
    Delta delta = newer.delta(older);
    if (run.args.json()) {
        json removed = json::array();
        for (const auto& path : delta.removed) removed.push_back(path);
        emit({{"changed", filesOut(delta, older)}, {"removed", removed}});
        return 0;
    }
    if (delta.isEmpty()) std::cout << "The same files, with the same contents.\n";
    for (const auto& entry : delta.changed)
        std::cout << (older.entries.count(entry.path) ? "  changed  " : "  added    ") << entry.path << "  "
                  << words(entry.size) << '\n';
    for (const auto& path : delta.removed) std::cout << "  removed  " << path << '\n';
    return 0;
}

int clone(Run& run) {
    auto vault = openVault();
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which project: ostrel-git clone <project> [folder]");
    std::string target = rest.size() > 1 ? resolvePath(run.here, rest[1])
                                         : resolvePath(run.here, VaultGit::cleanName(rest[0]));
    Project project = need(Project::clone(rest[0], target, vault));
    std::string line = project.repo.name + " is at " + target;
    if (const Version* head = headVersion(project)) line += ", at " + head->shortID() + ": " + head->title();
    tell(line);
    return 0;
}

int link(Run& run) {
    auto vault = openVault();
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which project: ostrel-git link <project>");
    Project::Linked linked = need(Project::link(run.here, rest[0], vault));
    const Project& project = linked.project;
    const Version* head = headVersion(project);
    if (run.args.json()) {
        emit({{"project", project.repo.name},
              {"branch", project.head.branch ? json(*project.head.branch) : json(nullptr)},
              {"version", head ? versionOut(*head) : json(nullptr)},
              {"exact", linked.exact},
              {"behind", linked.behind}});
        return 0;
    }
    std::string folder = std::filesystem::path(run.here).filename().string();
    std::string at = head ? head->shortID() : "no versions yet";
    std::string branch = project.head.branch.value_or("main");
    if (linked.behind)
        tell(folder + " is " + project.repo.name + " at " + at + " on " + branch +
             ", an older version. Bring it up to date with: ostrel-git fetch");
    else if (linked.exact)
        tell(folder + " is " + project.repo.name + " at " + at + " on " + branch + ", exactly.");
    else
        tell(folder + " is linked to " + project.repo.name + " at " + at + " on " + branch +
             ". Its files differ: see ostrel-git status, then save.");
    return 0;
}

int trashOrRestore(Run& run, bool trash) {
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which project.");
    auto vault = openVault();
    auto found = need(vault->find(rest[0], true));
    if (!found) fail("No project called " + rest[0] + " in your Vault.");
    if (trash) {
        need(vault->trash(*found));
        tell(found->name + " is in the Trash for 30 days. Undo with: ostrel-git restore-project \"" + found->name + "\"");
    } else {
        need(vault->restore(*found));
        tell(found->name + " is back.");
    }
    return 0;
}

int trash(Run& run) { return trashOrRestore(run, true); }
int restoreProject(Run& run) { return trashOrRestore(run, false); }

struct Command {
    const char* name;
    const char* help;
    int (*handler)(Run&);
};

// Matched top to bottom; the first whose name equals the command word runs.
// The help texts are the usage lines above; this table is what dispatches.
const Command kCommands[] = {
    {"help", "the usage text", help},
    {"-h", "the usage text", help},
    {"--help", "the usage text", help},
    {"connect", "connect this computer to the vault", connect},
    {"disconnect", "forget the connection", disconnect},
    {"projects", "every project in the vault", projects},
    {"init", "start keeping this folder's versions", init},
    {"save", "save a version of this folder", save},
    {"status", "what changed since the last version", status},
    {"history", "the versions, newest first", history},
    {"restore", "go back: make the folder match a version", restore},
    {"compare", "what differs between two versions", compare},
    {"branch", "a new branch from here", branch},
    {"switch", "go to a branch", switchBranch},
    {"tag", "a name that never moves", tag},
    {"fetch", "what other computers saved", fetch},
    {"clone", "a project into a new folder", clone},
    {"link", "join this folder to a project", link},
    {"import", "bring a folder in, with its git history", importFolder},
    {"export", "every version as a git bundle", exportBundle},
    {"trash", "a project to the vault's Trash", trash},
    {"restore-project", "a project back from the Trash", restoreProject},
};

}  // namespace

int main(int argc, char** argv) {
    platform::installServices(platform::Services::fromProcess());
    showStandardOutput();
    std::vector<std::string> items(argv + 1, argv + argc);
    Import::GitHub::hideGivenToken(argc, argv);
    std::string word = items.empty() ? "help" : items.front();
    if (!items.empty()) items.erase(items.begin());

    const Command* command = nullptr;
    for (const auto& one : kCommands)
        if (word == one.name) {
            command = &one;
            break;
        }
    if (!command) {
        std::cout << kUsage << std::flush;
        return 1;
    }

    std::error_code error;
    std::string here = std::filesystem::current_path(error).lexically_normal().string();
    if (error) fail("The current folder can't be read: " + reason(error.value()) + ".");
    while (here.size() > 1 && here.back() == '/') here.pop_back();

    Run run{Arguments(std::move(items), {"-m", "--message", "--name", "--into", "--token", "--token-file"},
                      {"--all", "--sign-in"}),
            here};
    int code = command->handler(run);
    Work::clean();
    return code;
}
