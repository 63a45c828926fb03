/*
 * Builds the set of functions through which the window reaches the real system: scan roots,
 * derived data, Docker and the cleaner. They are lambdas, so nothing is read or cleared until one
 * is called.
 */
#include "ui/window/state/WindowSources.h"

#include "cleanup/Preferences.h"
#include "language/AppConfig.h"
#include "ui/window/state/ScanCycle.h"

WindowSources WindowSources::system() {
    WindowSources s;
    s.roots = [] {
        // Read on each call, so a changed setting counts the next time roots are asked for.
        const auto extra = Preferences::defaults().stringArray(extraFoldersKey).value_or(std::vector<std::string>{});
        return ScanCycle::roots(AppConfig::usualFolders(), AppConfig::homeProjects(), extra);
    };
    s.derivedData = [] { return AppConfig::derivedData(); };
    s.docker = [](std::stop_token stop) { return Docker::leftovers(stop); };
    s.clearDocker = [] { return Docker::clear(); };
    s.openFiles = [] { return Cleaner::usage(); };
    s.reason = [](const Clutter& c) { return Cleaner::reason(c); };
    return s;
}
