// The shared pieces of the ostrel-git front end.

#include "Front.h"

#include "tools/output/ToolOutput.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Interrupt.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

using nlohmann::json;

void tell(const std::string& text) { say("ostrel: " + text); }

[[noreturn]] void fail(const std::string& sentence) { throw RunFailed{sentence}; }

int ended(const RunFailed& failed) {
    // A run stopped by a signal ends as the shell expects of one.
    if (int signalled = Interrupt::exitStatus()) {
        tell("Stopped. Nothing more was saved or sent.");
        Work::abandon();
        return signalled;
    }
    tell(failed.sentence);
    Work::clean();
    return 1;
}

void need(const platform::Status& status) {
    if (!status) fail(status.error().message);
}

void progress(const std::string& text) { tell(text); }

void emit(const json& answer) {
    // nlohmann's object keeps its keys sorted, which the answers promise.
    std::cout << answer.dump(2) << '\n' << std::flush;
}

Author author(const Grant& grant) {
    Author out;
    if (const char* name = std::getenv("OSTREL_AUTHOR")) {
        out.name = name;
    } else if (const passwd* user = ::getpwuid(::getuid())) {
        std::string full = user->pw_gecos ? user->pw_gecos : "";
        full = full.substr(0, full.find(','));
        out.name = full.empty() ? std::string(user->pw_name) : full;
    }
    const char* email = std::getenv("OSTREL_EMAIL");
    out.email = email ? email : grant.email;
    return out;
}

std::shared_ptr<const VaultGit> openVault(const Run& run) {
    return std::make_shared<VaultGit>(need(VaultGit::open(Grant::system(run.secrets))));
}

json versionOut(const Version& version) {
    json out = {{"id", version.id},
                {"short", version.shortID()},
                {"message", version.message},
                {"author", {{"name", version.author.name}, {"email", version.author.email}}},
                {"time", Version::clock(version.time)},
                {"parents", version.parents},
                {"tree", version.tree},
                {"changed", version.delta.changed.size()},
                {"removed", version.delta.removed.size()}};
    if (version.origin) out["origin"] = *version.origin;
    return out;
}

const Version* headVersion(const versions::Project& project) {
    if (!project.head.version) return nullptr;
    auto found = project.versions.find(*project.head.version);
    return found == project.versions.end() ? nullptr : &found->second;
}

std::string resolvePath(const std::string& here, const std::string& path) {
    std::filesystem::path full(path);
    if (full.is_relative()) full = std::filesystem::path(here) / full;
    std::string out = full.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}
