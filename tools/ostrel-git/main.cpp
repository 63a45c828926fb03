// ostrel-git: one command on the project in the current folder, or on the
// vault as a whole, then exit. Human lines go to standard error as
// "ostrel: " sentences; with --json at most one JSON answer goes to standard
// output, last. The work folder is removed before every exit.

#include "Front.h"

#include "platform/Services.h"
#include "platform/Unicode.h"
#include "tools/output/ToolOutput.h"
#include "versions/hosting/GitHub.h"
#include "versions/store/CryptoWarmup.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Words.h"
#include "versions/store/Interrupt.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using versions::Project;

namespace {

using nlohmann::json;

// Version times count from 2001, the C library's from 1970.
std::string when(Model::Time time) { return localTime(time + Model::referenceToUnix); }

// Needs the same older manifest the delta was taken against. "before" is the id the path had
// there, or null when the path is new, which is how a reader of the JSON tells an added file from
// a changed one; printDelta makes the same distinction in words.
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

// The lines of a delta, as status and compare both print them: a file the
// older side lacks is "added", one it has "changed".
void printDelta(const Delta& delta, const Manifest& older) {
    for (const auto& entry : delta.changed)
        std::cout << (older.entries.count(entry.path) ? "  changed  " : "  added    ") << entry.path << "  "
                  << Words::bytes(entry.size) << '\n';
    for (const auto& path : delta.removed) std::cout << "  removed  " << path << '\n';
}

// ---- The commands -----------------------------------------------------------

int help(Run&);

// This and disconnect work on the grant itself, so unlike the commands on projects they don't call
// openVault.
int connect(Run& run) {
    Grant grant = need(Grant::connect(Grant::system(run.secrets)));
    tell("This computer is connected to the Vault of " + grant.email + ".");
    return 0;
}

int disconnect(Run& run) {
    Grant::forget(Grant::system(run.secrets));
    tell("Forgotten. Your Vault keeps every project.");
    return 0;
}

int projects(Run& run) {
    auto vault = openVault(run);
    // Trashed projects come along in this list, so both forms of the answer mark them.
    auto listed = need(vault->listing(true));
    const auto& list = listed.repositories;
    if (run.args.json()) {
        json out = json::array();
        for (const auto& repo : list)
            out.push_back({{"id", repo.label()}, {"name", repo.name}, {"trashed", repo.trashed}});
        emit(out);
    } else if (list.empty() && listed.unopened.empty()) {
        // Said only when nothing was left unopened either. With an empty list but unopened
        // projects the vault isn't empty: the loop below then prints no names, and the sentence
        // after it tells how many there are.
        tell("No projects in your Vault yet. Try: ostrel-git init");
    } else {
        for (const auto& repo : list) std::cout << repo.name << (repo.trashed ? "  (in the Trash)" : "") << '\n';
        std::cout << std::flush;
    }
    // Said with --json too: the answer cannot show what could not be opened.
    if (!listed.unopened.empty()) tell(VaultGit::unopenedSentence(listed.unopened.size()));
    return 0;
}

int init(Run& run) {
    auto vault = openVault(run);
    Project project = need(Project::start(run.here, run.args.option("--name"), vault));
    tell(project.repo.name + " is an Ostrel project now. Save its first version with: ostrel-git save -m \"First version\"");
    return 0;
}

int save(Run& run) {
    auto vault = openVault(run);
    // -m is asked first, and --message only when -m is absent. An -m with an empty text counts as
    // given, so it is refused even if --message has words in it.
    auto message = run.args.option("-m");
    if (!message) message = run.args.option("--message");
    if (!message || message->empty()) fail("Say what changed: ostrel-git save -m \"what changed\"");
    Project project = need(Project::open(run.here, vault, progress));
    Author who = author(vault->grant());
    Version version = need(project.save(*message, who, std::nullopt, progress));
    if (run.args.json()) {
        emit(versionOut(version, addedCount(project, version)));
    } else {
        tell("Saved " + version.shortID() + " on " + project.head.branch.value_or("?") + ": " +
             std::to_string(version.delta.changed.size()) + " changed, " +
             std::to_string(version.delta.removed.size()) + " removed.");
    }
    // Saved, but not whole: said last, and the run fails, so a script notices.
    const auto& kept = project.keptAsBefore;
    // All but the last are told here; the last goes to fail below, which ends the run as failed.
    // With three names, two are told and the third is the closing error. Written as i + 1 < size
    // because size() - 1 is unsigned and would wrap to a huge number for an empty list. This runs
    // after the JSON answer too, so a script can get the answer and a failing exit together.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) tell(kept[i] + " changed while it was saved; kept its last version");
    if (!kept.empty()) fail(kept.back() + " changed while it was saved; kept its last version");
    return 0;
}

int status(Run& run) {
    auto vault = openVault(run);
    // Nothing of the answer is saved, so the pieces an unchanged file's index
    // row names need not be looked for in the store.
    auto [project, state] = need(Project::openWithStatus(run.here, vault, Project::ScanFor::comparing, progress));
    // Null while the project has no versions, so each use below tests it first: the JSON gives
    // null for "version", the text says "no versions yet".
    const Version* head = headVersion(project);
    if (run.args.json()) {
        json removed = json::array();
        for (const auto& path : state.delta.removed) removed.push_back(path);
        // "changed" and "removed" come from the same delta that decides "clean", so "clean" is
        // true just when that delta is empty. state.base is the manifest the delta was taken
        // against, as filesOut requires.
        emit({{"project", project.repo.name},
              {"branch", project.head.branch ? json(*project.head.branch) : json(nullptr)},
              {"version", head ? versionOut(*head, addedCount(project, *head)) : json(nullptr)},
              {"changed", filesOut(state.delta, state.base)},
              {"removed", removed},
              {"clean", state.delta.isEmpty()}});
        return finished(0);
    }
    std::string line = project.repo.name + ", on " + project.head.branch.value_or("no branch");
    if (head) line += " at " + head->shortID() + " (" + head->title() + ", " + when(head->time) + ")";
    else line += ", no versions yet";
    std::cout << line << '\n';
    if (state.delta.isEmpty()) std::cout << "Nothing changed since then.\n";
    printDelta(state.delta, state.base);
    return finished(0);
}

int history(Run& run) {
    auto vault = openVault(run);
    Project project = need(Project::open(run.here, vault, progress));
    const auto& rest = run.args.positional();
    // Stays empty when no version is named, which leaves the starting point to Project::history.
    std::optional<std::string> from;
    if (!rest.empty()) from = rest.front();
    auto list = need(project.history(from, run.args.flag("--all")));
    if (run.args.json()) {
        json out = json::array();
        // Fetched once for the whole list, where save and status ask addedCount for a single
        // version. A version missing from the map is passed on as nullopt, so an unknown count
        // isn't shown as 0.
        const auto added = addedCounts(project);
        for (const auto& version : list) {
            auto known = added.find(version.id);
            out.push_back(versionOut(version, known == added.end() ? std::nullopt : std::optional(known->second)));
        }
        emit(out);
    } else if (list.empty()) {
        std::cout << "No versions yet.\n";
    } else {
        for (const auto& v : list)
            std::cout << v.shortID() << "  " << when(v.time) << "  " << v.author.name << "  " << v.title() << '\n';
    }
    return finished(0);
}

int compare(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which versions: ostrel-git compare <a> [<b>]");
    Project project = need(Project::open(run.here, vault, progress));
    // The first argument is the older side whatever the two versions' dates are. If only b has
    // new.txt, "compare a b" shows it as added and "compare b a" as removed. Without a second
    // argument the folder as it is now, scanned on the spot, is the newer side.
    Manifest older = need(project.manifest(need(project.resolve(rest[0]))));
    Manifest newer = rest.size() > 1 ? need(project.manifest(need(project.resolve(rest[1])))) : need(project.scan());
    Delta delta = newer.delta(older);
    if (run.args.json()) {
        json removed = json::array();
        for (const auto& path : delta.removed) removed.push_back(path);
        emit({{"changed", filesOut(delta, older)}, {"removed", removed}});
        return finished(0);
    }
    if (delta.isEmpty()) std::cout << "The same files, with the same contents.\n";
    printDelta(delta, older);
    return finished(0);
}

int clone(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which project: ostrel-git clone <project> [folder]");
    // Without a folder argument the target is the project word passed through cleanName, placed
    // under the current folder. Project::clone below still gets the word as typed, since that is
    // what finds the project.
    std::string target = rest.size() > 1 ? resolvePath(run.here, rest[1])
                                         : resolvePath(run.here, VaultGit::cleanName(rest[0]));
    Project project = need(Project::clone(rest[0], target, vault, progress));
    std::string line = project.repo.name + " is at " + target;
    // A project without versions can be cloned as well; the sentence then ends at the folder.
    if (const Version* head = headVersion(project)) line += ", at " + head->shortID() + ": " + head->title();
    tell(line);
    return 0;
}

// Joins the current folder to a project that is already in the vault. The result carries two
// findings, exact and behind; the JSON gives both as they are, while the text picks one sentence
// from them.
int link(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which project: ostrel-git link <project>");
    Project::Linked linked = need(Project::link(run.here, rest[0], vault, progress));
    const Project& project = linked.project;
    const Version* head = headVersion(project);
    if (run.args.json()) {
        emit({{"project", project.repo.name},
              {"branch", project.head.branch ? json(*project.head.branch) : json(nullptr)},
              {"version", head ? versionOut(*head, addedCount(project, *head)) : json(nullptr)},
              {"exact", linked.exact},
              {"behind", linked.behind}});
        return 0;
    }
    // The last part of run.here, which works because run() has stripped any trailing slash:
    // filename() of a path that ends in one is empty.
    std::string folder = std::filesystem::path(run.here).filename().string();
    std::string at = head ? head->shortID() : "no versions yet";
    std::string branch = project.head.branch.value_or("main");
    // Tested before exact, so a folder that matches an older version exactly is still told to
    // fetch and not that all is in place.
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

// Both directions share the lookup, so a name means the same project to trash and to
// restore-project.
int trashOrRestore(Run& run, bool trash) {
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which project.");
    auto vault = openVault(run);
    // The true lets trashed projects be found, which restore-project depends on. A lookup that
    // fails ends the run in need; one that works but finds nothing comes back empty and gets its
    // own sentence.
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

// One row of the table that drives lookup, option parsing and help. Rows are filled by position,
// so a new field belongs at the end, with a default, or the existing rows would shift. Options are
// named in the row, but --json is not: Arguments answers for it through json().
struct Command {
    const char* name;
    int (*handler)(Run&);
    // Its lines of the help, as printed after the indent; a command that has
    // none is on the lines of the one named in `describedBy`.
    std::vector<const char*> usage;
    // Must be the name of a row in the table that has usage lines of its own. usageOf follows it
    // one step and doesn't test the lookup, so a misspelt name would dereference null.
    const char* describedBy = nullptr;
    // Lines that follow the usage in the whole help only.
    std::vector<const char*> notes = {};
    // Options that take the next word as their value, against flags, which stand alone. Both sets
    // go to Arguments, and an option in neither is refused in run(), so a handler that starts
    // reading a new option needs it added here.
    std::set<std::string> valued = {};
    std::set<std::string> flags = {};
};

const char* const kTitle = "ostrel-git: versions of your projects, in your Ostrel Vault";

// Matched by name; the help lists them in this order.
const Command kCommands[] = {
    {"help", help, {}},
    {"-h", help, {}},
    {"--help", help, {}},
    {"init", init, {"ostrel-git init [--name <name>]          start keeping this folder's versions"}, {}, {}, {"--name"}},
    {"save", save, {"ostrel-git save -m \"what changed\"        save a version of this folder"}, {}, {},
     {"-m", "--message"}},
    {"status", status, {"ostrel-git status [--json]               what's changed since the last version"}},
    {"history", history, {"ostrel-git history [--all] [--json]      the versions, newest first"}, {}, {}, {},
     {"--all"}},
    {"restore", restore,
     {"ostrel-git restore <version|branch|tag>  go back: make the folder match a version (what's here is saved first)"}},
    {"compare", compare,
     {"ostrel-git compare <a> [<b>] [--json]    what differs between two versions (or a version and the folder)"}},
    {"branch", branch,
     {"ostrel-git branch <name>                 a new branch from here;   ostrel-git switch <name> goes to one"}},
    {"switch", switchBranch, {}, "branch"},
    {"tag", tag, {"ostrel-git tag <name> [<version>]        a name that never moves"}},
    {"fetch", fetch, {"ostrel-git fetch                         what other computers saved"}},
    {"clone", clone, {"ostrel-git clone <project> [folder]      a project from your Vault into a new folder"}},
    {"projects", projects, {"ostrel-git projects                      every project in your Vault"}},
    {"link", link,
     {"ostrel-git link <project>                this folder already holds a project that's in your Vault: join them, "
      "touching no file"}},
    {"import", importFolder,
     {"ostrel-git import <folder> [--name <name>]       bring a folder in, with its whole git history if it has one",
      "ostrel-git import github [owner/repo \xE2\x80\xA6] [--all] [--into <folder>] [--token-file <file>] [--sign-in]"},
     {},
     {"    the GitHub token: GITHUB_TOKEN, or the first line of --token-file (- for standard input); --token <token>",
      "    is hidden from the process list at start, but another user can catch it there before: prefer those two"},
     {"--name", "--into", "--token", "--token-file"},
     {"--all", "--sign-in"}},
    {"export", exportBundle, {"ostrel-git export <file.bundle>          the way out: every version as a git bundle"}},
    {"trash", trash,
     {"ostrel-git trash <project>               to the Vault's Trash for 30 days;  restore-project <project> is the "
      "Undo"}},
    {"restore-project", restoreProject, {}, "trash"},
    {"connect", connect,
     {"ostrel-git connect                       connect this computer to your Vault (open and unlock Ostrel Vault "
      "first)"}},
    {"disconnect", disconnect,
     {"ostrel-git disconnect                    forget the connection on this computer (your Vault keeps every "
      "project)"}},
};

// An exact match, upper and lower case included. The pointer is into the constant table, so it
// stays valid for the whole run; null means there is no such command.
const Command* named(std::string_view word) {
    for (const auto& one : kCommands)
        if (word == one.name) return &one;
    return nullptr;
}

// The usage lines that show the command.
std::vector<std::string> usageOf(const Command& command) {
    // Follows "switch" to the row of "branch", whose line shows both, so that "switch --help"
    // prints something although its own usage is empty.
    const Command& lines = command.describedBy ? *named(command.describedBy) : command;
    return {lines.usage.begin(), lines.usage.end()};
}

// The usage goes to standard error ahead of the sentence, so that the last
// line is still the one that says what went wrong.
[[noreturn]] void refuse(const std::vector<std::string>& usage, const std::string& sentence) {
    for (const auto& line : usage) tell("  " + line);
    fail(sentence);
}

// Every command's lines and notes, in the table's order.
std::vector<std::string> allUsage() {
    // Rows with neither usage nor notes, such as help's three spellings and "switch", add nothing,
    // so no blank lines appear.
    std::vector<std::string> out;
    for (const auto& command : kCommands) {
        out.insert(out.end(), command.usage.begin(), command.usage.end());
        out.insert(out.end(), command.notes.begin(), command.notes.end());
    }
    return out;
}

// Declared ahead of the table and defined after it, because the table holds its address while it
// reads the table through allUsage. That address is also how run() and main() recognise help under
// all three spellings.
int help(Run&) {
    std::cout << kTitle << "\n\n";
    for (const auto& line : allUsage()) std::cout << "  " << line << '\n';
    std::cout << std::flush;
    return 0;
}

int run(int argc, char** argv, platform::SecretStore& secrets) {
    // Copies the words after the program's name. The first is the command and is taken off, so
    // Arguments sees only what follows it; with no words at all the command is help.
    std::vector<std::string> items(argv + 1, argv + argc);
    std::string word = items.empty() ? "help" : items.front();
    if (!items.empty()) items.erase(items.begin());

    // Answered only when it stands alone. With anything after it, it goes on to the table like any
    // other word, isn't found there and is refused.
    if (word == "--version" && items.empty()) {
        std::cout << "ostrel-git " << OZ_VERSION << std::endl;
        return 0;
    }
    const Command* command = named(word);
    if (!command) refuse(allUsage(), "There's no command " + word + ". See the commands above, or run: ostrel-git help");

    std::error_code error;
    // lexically_normal keeps a trailing slash, which the loop below takes off: "/work/site/"
    // becomes "/work/site", while "/" stays as it is. Handlers build paths from here and link
    // takes its last part, so both count on that form. The error_code overload reports a folder
    // that has been deleted or can't be read without throwing.
    std::string here = std::filesystem::current_path(error).lexically_normal().string();
    if (error) fail("The current folder can't be read: " + Words::reason(error.value()) + ".");
    while (here.size() > 1 && here.back() == '/') here.pop_back();

    Run run{Arguments(std::move(items), command->valued, command->flags), here, secrets};
    // The help command skips both option checks, so "help --anything" still prints the whole help.
    if (command->handler != help) {
        // Comes before the check for unknown options and before the handler, so "save --help"
        // shows its usage without opening the vault. Usage that was asked for goes to standard
        // output, where refuse sends its lines to standard error.
        if (run.args.help()) {
            for (const auto& line : usageOf(*command)) std::cout << line << '\n';
            std::cout << std::flush;
            return 0;
        }
        // Must stay ahead of the handler call: "Nothing was done" holds only because no command
        // has started yet.
        if (const auto& unknown = run.args.unknown())
            refuse(usageOf(*command), std::string(command->name) + " has no option " + *unknown +
                                          ". Nothing was done.");
    }
    return command->handler(run);
}

}  // namespace

int main(int argc, char** argv) {
    Interrupt::install();
    // After install(), so that the thread leaves the stopping signals to the
    // thread that watches for them. Help needs no cryptography, and its
    // end would wait for the thread.
    if (const Command* command = argc > 1 ? named(argv[1]) : nullptr; command && command->handler != help)
        CryptoWarmup::start();
    Work::sweep();
    // The one place the run's services are made; what the commands need of
    // them is handed down from here.
    const platform::Services services = platform::Services::fromProcess();
    platform::installServices(services);
    // Comes before run(), so all that the commands print passes through the buffer that shows
    // control characters as escapes. File and project names from elsewhere then can't steer the
    // terminal.
    showStandardOutput();
    // Has to come before run(), which copies argv into strings: the command then works from the
    // words as this call leaves them.
    Import::GitHub::hideGivenToken(argc, argv);
    GitAPI::whenQuiet([] { tell(std::string(GitAPI::quietSentence)); });
    try {
        // services is declared outside the try block, so the secret store that Run refers to
        // outlives the command.
        const int code = run(argc, argv, *services.secrets);
        // The warm-up thread is brought to its end first and the work folder is removed after it.
        // The failure paths below don't pass here and leave through ended instead.
        CryptoWarmup::finish();
        Work::clean();
        // A stop by signal outranks the command's own result: a command that returned 0 still
        // exits with the interrupt's status when that isn't 0.
        return Interrupt::exitStatus() ? Interrupt::exitStatus() : code;
    } catch (const RunFailed& failed) {
        return ended(failed);
    } catch (const platform::unicode::Unavailable& unavailable) {
        // Wrapped as a RunFailed so that it ends the same way as any other failed command, with
        // its text as the sentence.
        return ended(RunFailed{unavailable.what()});
    }
}
