// git-remote-ostrel: git's remote helper for ostrel:// addresses, and the
// user's commands for the repositories kept in the vault.
#include "versions/hosting/Remote.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Grant.h"
#include "versions/store/VaultGit.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kUsage =
    "git-remote-ostrel: Git hosting in your Ostrel Vault\n"
    "\n"
    "  git clone ostrel://<name>           git push ostrel <branch>           git pull ostrel <branch>\n"
    "\n"
    "  git-remote-ostrel connect           connect this Mac to your Vault (open and unlock Ostrel Vault first)\n"
    "  git-remote-ostrel list              the repositories in your Vault\n"
    "  git-remote-ostrel import <folder> [--name <name>] [--no-remote]\n"
    "  git-remote-ostrel import github [owner/repo \u2026] [--all] [--into <folder>] [--token <token>] [--sign-in]\n"
    "  git-remote-ostrel trash <name>      to the Trash for 30 days;  restore <name> brings it back\n";

[[noreturn]] void end(int status) {
    Work::clean();
    std::exit(status);
}

[[noreturn]] void fail(const std::string& text) {
    say("ostrel: " + text);
    end(1);
}

void usage() {
    const std::string text = kUsage;
    (void)!::write(1, text.data(), text.size());
}

VaultGit openVault() {
    auto vault = VaultGit::open();
    if (!vault) fail(vault.error().message);
    return std::move(*vault);
}

[[noreturn]] void serveProtocol(const std::string& remote, const std::string& address) {
    const char* dir = std::getenv("GIT_DIR");
    auto helper = Remote::make(remote, address, openVault(), dir ? dir : ".git");
    if (!helper) fail(helper.error().message);
    // The protocol owns standard output; git closing its end must end the
    // helper through the next read, not through a signal.
    std::signal(SIGPIPE, SIG_IGN);
    auto served = helper->serve(std::cin, 1);
    if (!served) fail(served.error().message);
    end(0);
}

bool lowerStarts(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.rfind("ostrel", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // git starts a helper with the remote's name and the address and sets
    // GIT_DIR; that call is the protocol whatever the remote is called, so a
    // remote named "trash" or "list" never runs a command.
    if (args.size() == 2 && std::getenv("GIT_DIR")) serveProtocol(args[0], args[1]);

    const std::string word = args.empty() ? "help" : args[0];
    if (word == "help" || word == "-h" || word == "--help") {
        usage();
        end(0);
    }
    if (word == "connect") {
        auto grant = Grant::connect();
        if (!grant) fail(grant.error().message);
        say("ostrel: This Mac is connected to the Vault of " + grant->email + ".");
        end(0);
    }
    if (word == "disconnect") {
        Grant::forget();
        say("ostrel: Forgotten. Your Vault keeps every repository.");
        end(0);
    }
    if (word == "list") {
        auto vault = openVault();
        auto all = vault.repositories(true);
        if (!all) fail(all.error().message);
        if (all->empty()) {
            say("ostrel: No repositories in your Vault yet. Try: git-remote-ostrel import <folder>");
            end(0);
        }
        for (const auto& repository : *all) {
            std::string line = repository.name + (repository.trashed ? "  (in the Trash)" : "") + "\n";
            (void)!::write(1, line.data(), line.size());
        }
        end(0);
    }
    if (word == "trash" || word == "restore") {
        if (args.size() < 2) fail("Say which repository.");
        auto vault = openVault();
        auto found = vault.find(args[1], true);
        if (!found) fail(found.error().message);
        if (!*found) fail("No repository called " + args[1] + " in your Vault.");
        const auto& repository = **found;
        if (word == "trash") {
            if (auto done = vault.trash(repository); !done) fail(done.error().message);
            say("ostrel: " + repository.name +
                " is in the Trash for 30 days. Undo with: git-remote-ostrel restore " + repository.name);
        } else {
            if (auto done = vault.restore(repository); !done) fail(done.error().message);
            say("ostrel: " + repository.name + " is back.");
        }
        end(0);
    }
    if (word == "import") fail("Importing into your Vault isn't available in this version of git-remote-ostrel.");
    if (args.size() >= 2 || lowerStarts(args[0])) serveProtocol(args[0], args.size() >= 2 ? args[1] : args[0]);
    usage();
    end(1);
}
