#pragma once
// The places this run works in, resolved once at start and installed by one
// call; nothing below reads HOME or the XDG variables again. Tests and demo
// mode put a whole other environment in place for a scope.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Environment {
    std::string home;           // $HOME, else the password database's home
    std::string dataHome;       // $XDG_DATA_HOME, else home/.local/share
    std::string configHome;     // $XDG_CONFIG_HOME, else home/.config
    std::string cacheHome;      // $XDG_CACHE_HOME, else home/.cache
    std::string runtimeDir;     // $XDG_RUNTIME_DIR, else tempDir
    std::string tempDir;        // $TMPDIR, else /tmp
    std::string supportFolder;  // the app's data files: dataHome/"Ostrel Zoru"; demo mode moves it
    // The shared data folders after dataHome: the absolute entries of
    // $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
    std::vector<std::string> dataDirs;
    // The folders programs are run from by name: the absolute entries of $PATH.
    std::vector<std::string> programFolders;

    // The folder of user-defaults files: configHome/"ostrel".
    std::string defaultsFolder() const;

    // From the variables as `variable` gives them (nullptr: unset). An XDG
    // variable or TMPDIR counts only when absolute, as the XDG base-directory
    // rules ask; paths are standardised.
    static Environment fromVariables(const std::function<const char*(const char*)>& variable);
    // From this process's environment.
    static Environment fromProcess();
    // Everything inside `home`, the XDG folders where their defaults put them;
    // the temporary and runtime folders and the shared data folders stay
    // those of the installed environment. For tests and the demo's sandbox. Nothing is created.
    static Environment sandboxed(const std::string& home);

    bool operator==(const Environment&) const = default;
};

// The environment of this run. Until install() is called it is
// Environment::fromProcess(), read at first use.
const Environment& environment();

// Makes `environment` the one of this run. Call it at start, before any
// thread reads it (the composition root does, through installServices).
void installEnvironment(Environment environment);

// Puts `environment` in place for the guard's life, then the previous one
// back. For tests and demo mode; not for use while other threads read it.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(Environment environment);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::shared_ptr<const Environment> previous_;
};

}  // namespace platform
