/*
 * Works out the folders of this run from environment variables and keeps the Environment in effect
 * in one process-wide slot. environment() reads the slot and falls back to the process's own
 * variables; installEnvironment and ScopedEnvironment put another object there. In fromVariables
 * and sandboxed the order of assignments matters, as later folders are built from earlier ones.
 */
#include "platform/Environment.h"

#include "platform/Installed.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// A function-local static is built at the first call, so the slot also works while other globals
// are still being initialised.
Installed<Environment>& slot() {
    static Installed<Environment> installed;
    return installed;
}

// Null, empty and relative values all give the fallback: "cache" is passed over, "/a//b/" becomes
// "/a/b".
std::string absoluteOr(const char* value, const std::string& fallback) {
    if (value && value[0] == '/') return files::standardize(value);
    return fallback;
}

}  // namespace

std::string Environment::defaultsFolder() const { return files::join(configHome, "ostrel"); }

Environment Environment::fromVariables(const std::function<const char*(const char*)>& variable) {
    Environment e;
    const char* home = variable("HOME");
    // An empty HOME counts as unset. The password entry is asked next, and "/" is the last resort,
    // so home does not depend on either being there.
    if (home && *home) {
        e.home = files::standardize(home);
    } else if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        e.home = pw->pw_dir;
    } else {
        e.home = "/";
    }
    e.dataHome = absoluteOr(variable("XDG_DATA_HOME"), files::join(e.home, ".local/share"));
    e.configHome = absoluteOr(variable("XDG_CONFIG_HOME"), files::join(e.home, ".config"));
    e.cacheHome = absoluteOr(variable("XDG_CACHE_HOME"), files::join(e.home, ".cache"));
    e.tempDir = absoluteOr(variable("TMPDIR"), "/tmp");
    // Falls back to the tempDir just worked out, so that line has to come first.
    e.runtimeDir = absoluteOr(variable("XDG_RUNTIME_DIR"), e.tempDir);
    e.supportFolder = files::join(e.dataHome, "Ostrel Zoru");
    const char* dirs = variable("XDG_DATA_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // The order of the list is kept: "/opt/share:rel::/usr/share/" leaves /opt/share and
    // /usr/share.
    for (const std::string& dir : text::split(list, ':')) {
        // Relative entries are invalid by the base-directory rules.
        if (!dir.empty() && dir.front() == '/') e.dataDirs.push_back(files::standardize(dir));
    }
    // PATH has no default here: when it is unset, programFolders stays empty.
    if (const char* path = variable("PATH")) {
        for (const std::string& dir : text::split(path, ':'))
            if (!dir.empty() && dir.front() == '/') e.programFolders.push_back(files::standardize(dir));
    }
    return e;
}

Environment Environment::fromProcess() {
    return fromVariables([](const char* name) { return std::getenv(name); });
}

Environment Environment::sandboxed(const std::string& home) {
    Environment e;
    e.home = files::standardize(home);
    e.dataHome = files::join(e.home, ".local/share");
    e.configHome = files::join(e.home, ".config");
    e.cacheHome = files::join(e.home, ".cache");
    // The temporary folder is shared between users already (each folder made
    // in it is 0700), so a sandbox keeps the run's own.
    e.tempDir = environment().tempDir;
    e.runtimeDir = environment().runtimeDir;
    e.dataDirs = environment().dataDirs;
    e.programFolders = environment().programFolders;
    e.supportFolder = files::join(e.dataHome, "Ostrel Zoru");
    return e;
}

const Environment& environment() {
    return slot().get([] { return Environment::fromProcess(); });
}

void installEnvironment(Environment environment) { slot().put(std::make_shared<const Environment>(std::move(environment))); }

ScopedEnvironment::ScopedEnvironment(Environment environment) {
    (void)platform::environment();  // the one to go back to exists
    // Sharing ownership keeps the earlier environment alive while another one is in place.
    previous_ = slot().held();
    slot().put(std::make_shared<const Environment>(std::move(environment)));
}

// Nested guards have to end in reverse order, since each puts back what it found when it was made.
ScopedEnvironment::~ScopedEnvironment() { slot().put(previous_); }

}  // namespace platform
