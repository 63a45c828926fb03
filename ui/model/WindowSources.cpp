/*
 * Builds this computer's sources from the shared services. Its lookups are closures, so Docker,
 * open files and folders are asked when called, not while this runs.
 */
#include "ui/model/WindowSources.h"

#include "config/AppConfig.h"
#include "ui/model/ScanCycle.h"

WindowSources WindowSources::system(const platform::Services& services) {
    WindowSources s{GitHub::Client(services), OstrelGit::Tool(services)};
    s.processes = services.processes;
    s.defaults = services.defaults;
    s.trash = Journal::trasherOf(services);
    const auto runner = services.processes;
    // Reads the stored list at each call, so a folder added later joins the next scan; a missing
    // list counts as empty.
    s.roots = [defaults = services.defaults] {
        const auto extra = defaults->stringArray(extraFoldersKey).value_or(std::vector<std::string>{});
        return ScanCycle::roots(AppConfig::usualFolders(), AppConfig::homeProjects(), extra);
    };
    s.derivedData = [] { return AppConfig::derivedData(); };
    s.docker = [runner](std::stop_token stop) { return Docker::leftovers(*runner, stop); };
    s.clearDocker = [runner] { return Docker::clear(*runner); };
    s.openFiles = [runner] { return Cleaner::usage(*runner); };
    s.reason = [](const Clutter& c) { return Cleaner::reason(c); };
    return s;
}
