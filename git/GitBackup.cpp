#include "git/GitBackup.h"

#include "cleanup/Journal.h"
#include "git/GitActions.h"
#include "git/detail/BackupText.h"
#include "language/L.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/GitRunner.h"

#include <cerrno>
#include <optional>
#include <unistd.h>
#include <sys/stat.h>

namespace GitBackup {
namespace {

namespace files = platform::files;

// Free names are looked up before they are taken; another program could take
// one in between, so a taken name is tried again, a bounded number of times.
constexpr int namingAttempts = 100;

void report(const Progress& progress, const std::string& text, double fraction) {
    if (progress) progress(text, fraction);
}

// Git runs in the project's folder, so a relative path would land inside the
// project; an absolute one also never reads as an option.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return files::standardize(path);
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return files::standardize("/" + path);
    return files::standardize(files::join(here, path));
}

// "Git history <day>", or the first free "... 2", "... 3"; made here (without
// -p), so a folder that appeared since the name was chosen is never shared.
platform::Result<std::string> makeDatedFolder(const std::string& place, platform::TimePoint date) {
    const std::string wanted = "Git history " + detail::day(date);
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        const std::string folder = Journal::freeName(wanted, place);
        if (::mkdir(folder.c_str(), 0755) == 0) return folder;
        if (errno != EEXIST) return platform::fileError(platform::FileStep::makeFolder, folder, errno);
    }
    return platform::fileError(platform::FileStep::makeFolder, files::join(place, wanted), EEXIST);
}

// Gives a checked bundle its name, never replacing what is there: when
// something took `file` meanwhile, the next free name.
platform::Result<std::string> moveIntoPlace(const std::string& part, std::string file, const std::string& wanted,
                                            const std::string& folder) {
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        const platform::Status moved = files::moveNoReplace(part, file);
        if (moved) return file;
        if (moved.error().code != EEXIST) return moved.error();
        file = Journal::freeName(wanted, folder);
    }
    return platform::fileError(platform::FileStep::move, part, EEXIST);
}

// A bundle git could not finish is ours to clear away: the file it was
// writing and the lock file it writes first (left when git was killed).
void removeUnfinished(const std::string& part) {
    ::unlink(part.c_str());
    ::unlink((part + ".lock").c_str());
}

// Writes the project's bundle under a working name beside its place, has git
// check it, and only then gives it its name. The error's message is the
// reason the project was skipped.
platform::Result<std::string> bundle(const Project& project, const std::string& folder, const std::stop_token& stop) {
    if (project.git && project.git->commitCount <= 0)
        return platform::fail(L::t("No commits yet", "لا إيداعات بعد"));
    const std::string wanted = detail::bundleName(project.name());
    const std::string file = Journal::freeName(wanted, folder);
    const std::string part = Journal::freeName(files::lastComponent(file) + ".part", folder);
    const auto created = GitActions::run({"bundle", "create", part, "--all"}, project.url, gitTimeout, stop);
    if (!created.ok()) {
        removeUnfinished(part);
        return platform::fail(L::t("Git couldn't save it", "تعذّر على Git حفظه"));
    }
    // A bundle that fails its check is left under its working name, so it is
    // never taken for a checked one.
    const auto checked = platform::git::read({"bundle", "verify", "--quiet", part}, project.url, std::nullopt, gitTimeout, stop);
    if (!checked.ok()) return platform::fail(L::t("Git couldn't check the bundle", "تعذّر على Git التحقق من الحزمة"));
    return moveIntoPlace(part, file, wanted, folder);
}

// Takes away what a stopped backup made; its outcome says so and holds nothing else.
Outcome stopped(const std::string& folder) {
    (void)files::removeTree(folder);
    Outcome out;
    out.stopped = true;
    return out;
}

}  // namespace

platform::Result<Outcome> backUp(const std::vector<Project>& projects, const Destination& destination,
                                platform::TimePoint date, const Progress& progress, std::stop_token stop) {
    if (stop.stop_requested()) return Outcome{.stopped = true};
    const auto place = destination.prepare();
    if (!place) return place.error();
    const auto folder = makeDatedFolder(absolute(*place), date);
    if (!folder) return folder.error();

    std::vector<Project> taking;
    for (const auto& project : projects)
        if (project.hasGit) taking.push_back(project);

    Outcome result;
    result.folder = *folder;
    const double n = taking.empty() ? 1.0 : static_cast<double>(taking.size());
    for (std::size_t i = 0; i < taking.size(); ++i) {
        if (stop.stop_requested()) return stopped(result.folder);
        const std::string name = taking[i].name();
        report(progress, L::format("Saving {name}", "جارٍ حفظ {name}", {{"name", L::name(name)}}),
               static_cast<double>(i) / n);
        const auto file = bundle(taking[i], result.folder, stop);
        // A git ended by the stop left no checked bundle; the folder goes whole.
        if (stop.stop_requested()) return stopped(result.folder);
        if (file) result.saved.push_back({name, *file});
        else result.skipped.push_back({name, file.error().message});
    }

    if (stop.stop_requested()) return stopped(result.folder);
    const std::string text = note(result, taking, date);
    if (auto written = files::writeAtomically(files::join(result.folder, noteName), text); !written)
        return written.error();
    report(progress, L::t("Done", "تم"), 1.0);
    return result;
}

}  // namespace GitBackup
