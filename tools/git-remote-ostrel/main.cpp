// git-remote-ostrel: git's remote helper for ostrel:// addresses, and the
// user's commands for the repositories kept in the vault.
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "tools/output/ToolOutput.h"
#include "versions/hosting/GitHub.h"
#include "versions/hosting/GitHubImport.h"
#include "versions/hosting/Import.h"
#include "versions/hosting/Remote.h"
#include "versions/store/CryptoWarmup.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Grant.h"
#include "versions/store/Interrupt.h"
#include "versions/store/ToolSecrets.h"
#include "versions/store/VaultGit.h"
#include "versions/store/Words.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kTitle =
    "git-remote-ostrel: Git hosting in your Ostrel Vault\n"
    "\n"
    "  git clone ostrel://<name>           git push ostrel <branch>           git pull ostrel <branch>\n"
    "\n";

// The arguments after the program's path; the option readers take what they
// match out of it, wherever it stands.
using Args = std::vector<std::string>;

// The end of every run: the work folder removed (left to the next run's
// sweep when a signal stopped it) and the status it exits with.
int ended(int status) {
    CryptoWarmup::finish();
    if (int signalled = Interrupt::exitStatus()) {
        Work::abandon();
        return signalled;
    }
    Work::clean();
    return status;
}

// A run that failed, on its way to main, which says it and ends the run.
struct RunFailed {
    std::string sentence;
};

[[noreturn]] void fail(const std::string& text) { throw RunFailed{text}; }

template <typename T>
T need(platform::Result<T> result) {
    if (!result) fail(result.error().message);
    return std::move(*result);
}

void need(const platform::Status& status) {
    if (!status) fail(status.error().message);
}

// The lines for people of a fetch, a push or an import.
void progress(const std::string& line) { say("ostrel: " + line); }

void print(const std::string& line) {
    const auto text = Words::shown(line) + "\n";
    (void)!::write(1, text.data(), text.size());
}

// The first exact match and the item after it; none, taking nothing, when the
// name is absent or last.
std::optional<std::string> option(Args& args, const std::string& name) {
    auto at = std::find(args.begin(), args.end(), name);
    if (at == args.end() || at + 1 == args.end()) return std::nullopt;
    std::string value = *(at + 1);
    args.erase(at, at + 2);
    return value;
}

bool flag(Args& args, const std::string& name) {
    auto at = std::find(args.begin(), args.end(), name);
    if (at == args.end()) return false;
    args.erase(at);
    return true;
}

int serveProtocol(const std::string& remote, const std::string& address, const Grant::Sources& sources) {
    const char* dir = std::getenv("GIT_DIR");
    auto helper = need(Remote::make(remote, address, need(VaultGit::open(sources)), dir ? dir : ".git",
                                     Interrupt::stopToken(), progress));
    // The protocol owns standard output; git closing its end must end the
    // helper through the next read, not through a signal.
    std::signal(SIGPIPE, SIG_IGN);
    need(helper.serve(std::cin, 1));
    return 0;
}

int help(Args&, const Grant::Sources&);

int connect(Args&, const Grant::Sources& sources) {
    auto grant = need(Grant::connect(sources));
    say("ostrel: This computer is connected to the Vault of " + grant.email + ".");
    return 0;
}

int disconnect(Args&, const Grant::Sources& sources) {
    Grant::forget(sources);
    say("ostrel: Forgotten. Your Vault keeps every repository.");
    return 0;
}

int list(Args&, const Grant::Sources& sources) {
    auto listed = need(need(VaultGit::open(sources)).listing(true));
    if (listed.repositories.empty() && listed.unopened.empty()) {
        say("ostrel: No repositories in your Vault yet. Try: git-remote-ostrel import <folder>");
        return 0;
    }
    for (const auto& repository : listed.repositories)
        print(repository.name + (repository.trashed ? "  (in the Trash)" : ""));
    if (!listed.unopened.empty()) say("ostrel: " + VaultGit::unopenedSentence(listed.unopened.size()));
    return 0;
}

Repository named(Args& args, const VaultGit& vault) {
    auto found = need(vault.find(args[1], true));
    if (!found) fail("No repository called " + args[1] + " in your Vault.");
    return *found;
}

int trash(Args& args, const Grant::Sources& sources) {
    if (args.size() < 2) fail("Say which repository.");
    const auto vault = need(VaultGit::open(sources));
    const auto repository = named(args, vault);
    need(vault.trash(repository));
    say("ostrel: " + repository.name + " is in the Trash for 30 days. Undo with: git-remote-ostrel restore " +
        repository.name);
    return 0;
}

int restore(Args& args, const Grant::Sources& sources) {
    if (args.size() < 2) fail("Say which repository.");
    const auto vault = need(VaultGit::open(sources));
    const auto repository = named(args, vault);
    need(vault.restore(repository));
    say("ostrel: " + repository.name + " is back.");
    return 0;
}

// Every listed repository with --all; else those whose full or short name,
// lower-cased, is among the wanted names, in the listing's order.
std::vector<Import::GitHub::Repo> chosen(const std::vector<Import::GitHub::Repo>& listed, const Args& wanted,
                                         bool all) {
    std::vector<std::string> names;
    for (const auto& name : wanted) names.push_back(platform::text::lowerASCII(name));
    std::vector<Import::GitHub::Repo> out;
    for (const auto& repo : listed) {
        auto named = [&](const std::string& name) { return name == platform::text::lowerASCII(repo.fullName) || name == platform::text::lowerASCII(repo.name); };
        if (all || std::any_of(names.begin(), names.end(), named)) out.push_back(repo);
    }
    return out;
}

int importGitHub(Args& args, const VaultGit& vault, const Grant::Sources& sources) {
    namespace gh = Import::GitHub;
    args.erase(args.begin());
    const std::string into = platform::files::standardize(
        [&] {
            auto given = option(args, "--into");
            if (!given) return std::filesystem::current_path().string();
            return given->rfind('/', 0) == 0 ? *given : std::filesystem::current_path().string() + "/" + *given;
        }());
    auto given = option(args, "--token");
    if (auto file = option(args, "--token-file")) given = need(gh::tokenFromFile(*file));
    const bool all = flag(args, "--all");
    const auto seams = gh::Seams::system(sources.secrets, say);
    if (flag(args, "--sign-in")) ToolSecrets::remove(sources.secrets, gh::tokenService, gh::tokenAccount);
    const auto token = need(gh::token(given, true, seams));
    const auto listed = need(gh::repositories(token, seams));
    const auto picked = chosen(listed, args, all);
    if (picked.empty()) {
        if (listed.empty())
            fail(std::string("GitHub shows no repositories for this sign-in. Choose some at github.com/apps/") +
                 gh::slug + "/installations/new");
        say("ostrel: GitHub repositories you can import (name them, or use --all):");
        for (const auto& repo : listed) print(repo.fullName + (repo.isPrivate ? "  (private)" : ""));
        return 0;
    }
    need(platform::files::makeFolders(into));
    std::size_t imported = 0;
    for (const auto& repo : picked) {
        auto done = gh::importOne(repo, token, into, vault, seams, progress);
        if (done) ++imported;
        else say("ostrel: " + repo.fullName + " wasn't imported: " + done.error().message);
    }
    // Every repository is tried before the run ends, but one that failed
    // makes the whole run a failure, so a script never takes it for done.
    const std::size_t failed = picked.size() - imported;
    const std::string tally = std::to_string(imported) + " of " + std::to_string(picked.size()) + " imported";
    if (failed == 0) {
        say("ostrel: " + tally + ".");
        return 0;
    }
    say("ostrel: " + tally + "; " + std::to_string(failed) + " failed.");
    return 1;
}

int import(Args& args, const Grant::Sources& sources) {
    args.erase(args.begin());
    // The vault is opened before the folder is looked at, so a missing
    // connection is what a user hears first.
    const auto vault = need(VaultGit::open(sources));
    if (args.empty()) fail("Say which folder. Try: git-remote-ostrel import <folder>");
    if (args.front() == "github") return importGitHub(args, vault, sources);
    const auto& typed = args.front();
    const auto folder = platform::files::standardize(
        typed.rfind('/', 0) == 0 ? typed : std::filesystem::current_path().string() + "/" + typed);
    args.erase(args.begin());
    const auto name = option(args, "--name");
    const bool wire = !flag(args, "--no-remote");
    need(Import::local(folder, name, wire, vault, progress));
    return 0;
}

struct Command {
    const char* name;
    // The exit status; `sources`: where the vault connection is found, the
    // program's secret store among them (handed down from main).
    int (*run)(Args&, const Grant::Sources& sources);
    // Its lines of the usage text, as printed after the indent, and lines
    // that follow them there; a command without lines is on the lines of the
    // one named in `describedBy`.
    std::vector<const char*> help = {};
    std::vector<const char*> notes = {};
    const char* describedBy = nullptr;
    // The options it takes: those followed by a value, and those alone.
    std::vector<std::string> valued = {};
    std::vector<std::string> flags = {};
};

// Matched by name; the usage text lists them in this order.
const Command kCommands[] = {
    {"help", help},
    {"-h", help},
    {"--help", help},
    {"connect", connect,
     {"git-remote-ostrel connect           connect this computer to your Vault (open and unlock Ostrel Vault first)"}},
    {"disconnect", disconnect, {}, {}, "connect"},
    {"list", list, {"git-remote-ostrel list              the repositories in your Vault"}},
    {"import", import,
     {"git-remote-ostrel import <folder> [--name <name>] [--no-remote]",
      "git-remote-ostrel import github [owner/repo \u2026] [--all] [--into <folder>] [--token-file <file>] [--sign-in]"},
     {"    the GitHub token: GITHUB_TOKEN, or the first line of --token-file (- for standard input); --token <token>",
      "    is hidden from the process list at start, but another user can catch it there before: prefer those two"},
     nullptr,
     {"--name", "--into", "--token", "--token-file"},
     {"--no-remote", "--all", "--sign-in"}},
    {"trash", trash, {"git-remote-ostrel trash <name>      to the Trash for 30 days;  restore <name> brings it back"}},
    {"restore", restore, {}, {}, "trash"},
};

void usage() {
    std::string text = kTitle;
    for (const auto& command : kCommands) {
        for (const char* line : command.help) text.append("  ").append(line).append("\n");
        for (const char* line : command.notes) text.append("  ").append(line).append("\n");
    }
    (void)!::write(1, text.data(), text.size());
}

int help(Args&, const Grant::Sources&) {
    usage();
    return 0;
}

const Command* named(std::string_view word) {
    for (const auto& command : kCommands)
        if (word == command.name) return &command;
    return nullptr;
}

// The lines that show the command, its notes after them.
std::vector<std::string> usageOf(const Command& command) {
    const Command& lines = command.describedBy ? *named(command.describedBy) : command;
    std::vector<std::string> out(lines.help.begin(), lines.help.end());
    out.insert(out.end(), lines.notes.begin(), lines.notes.end());
    return out;
}

// What goes to standard error when a run is refused before it starts: the
// lines to look at, then the sentence, last, so that it is what a script sees.
int refuse(const std::vector<std::string>& lines, const std::string& sentence) {
    for (const auto& line : lines) say("ostrel:   " + line);
    say("ostrel: " + sentence);
    return 1;
}

// The first item after the command's word that looks like an option and is
// none of its own; the value after one of its valued options is skipped.
std::optional<std::string> unknownOption(const Command& command, const Args& args) {
    const auto has = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (has(command.valued, args[i])) {
            ++i;
            continue;
        }
        if (args[i].size() > 1 && args[i].front() == '-' && !has(command.flags, args[i])) return args[i];
    }
    return std::nullopt;
}

bool lowerStarts(const std::string& text) { return platform::text::lowerASCII(text).starts_with("ostrel"); }

int run(Args& args, const Grant::Sources& sources) {
    // git starts a helper with the remote's name and the address and sets
    // GIT_DIR; that call is the protocol whatever the remote is called, so a
    // remote named "trash" or "list" never runs a command.
    if (args.size() == 2 && std::getenv("GIT_DIR")) return serveProtocol(args[0], args[1], sources);

    const std::string word = args.empty() ? "help" : args[0];
    if (word == "--version" && args.size() == 1) {
        print(std::string("git-remote-ostrel ") + OZ_VERSION);
        return 0;
    }
    if (const Command* command = named(word)) {
        if (command->run != help) {
            // Asked anywhere after the word, help is all a run does: never
            // a folder called "--help", nor a repository.
            if (std::any_of(args.begin() + 1, args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; })) {
                for (const auto& line : usageOf(*command)) print(line);
                return 0;
            }
            if (auto unknown = unknownOption(*command, args))
                return refuse(usageOf(*command),
                              std::string(command->name) + " has no option " + Words::shownLine(*unknown) +
                                  ". Nothing was done.");
        }
        return command->run(args, sources);
    }
    // git run by hand with an address: the protocol on this terminal.
    if ((args.size() == 2 && lowerStarts(args[1])) || (args.size() == 1 && lowerStarts(args[0])))
        return serveProtocol(args[0], args.back(), sources);
    std::vector<std::string> all;
    for (const auto& command : kCommands) {
        all.insert(all.end(), command.help.begin(), command.help.end());
        all.insert(all.end(), command.notes.begin(), command.notes.end());
    }
    return refuse(all, "There's no command " + Words::shownLine(word) +
                           ". See the commands above, or run: git-remote-ostrel help");
}

}  // namespace

int main(int argc, char** argv) {
    Interrupt::install();
    // After install(), so that the thread leaves the stopping signals to the
    // thread that watches for them. Help needs no cryptography, and its end
    // would wait for the thread.
    if (argc > 1) {
        const std::string_view word = argv[1];
        if (word != "help" && word != "-h" && word != "--help" && word != "--version") CryptoWarmup::start();
    }
    Work::sweep();
    // The one place the run's services are made; what the commands need of
    // them is handed down from here.
    const platform::Services services = platform::Services::fromProcess();
    platform::installServices(services);
    Args args(argv + 1, argv + argc);
    Import::GitHub::hideGivenToken(argc, argv);
    GitAPI::whenQuiet([] { say("ostrel: " + std::string(GitAPI::quietSentence)); });
    try {
        return ended(run(args, Grant::system(*services.secrets)));
    } catch (const RunFailed& failed) {
        say("ostrel: " + (Interrupt::exitStatus() ? std::string("Stopped. Nothing more was sent.") : failed.sentence));
        return ended(1);
    } catch (const platform::unicode::Unavailable& unavailable) {
        say("ostrel: " + std::string(unavailable.what()));
        return ended(1);
    }
}
