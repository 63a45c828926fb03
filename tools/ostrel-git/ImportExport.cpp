// A folder, with its git history when it has one, into the vault; and every
// version of a project out as a git bundle.

#include "Front.h"

#include "platform/Files.h"
#include "versions/projects/Export.h"
#include "versions/projects/Migrate.h"
#include "versions/store/Git.h"

#include <set>

using nlohmann::json;

namespace {

Git::Options inFolder(const std::string& folder) {
    Git::Options options;
    options.in = folder;
    return options;
}

json importAnswer(const Project& project, const Migrate::Report& report) {
    return {{"project", project.repo.name}, {"versions", report.versions}, {"branches", report.branches},
            {"tags", report.tags},          {"files", report.files},       {"skipped", report.skipped}};
}

// Changes git holds nowhere (edited, staged or untracked files) would be
// replaced once the folder goes onto its branch: say so before anything is
// made in the vault.
void refuseUncommittedWork(const std::string& folder) {
    auto state = need(Git::run({"status", "--porcelain", "-z", "--untracked-files=all"}, inFolder(folder)));
    if (state.status != 0) fail("git couldn't read the state of " + platform::files::lastComponent(folder) + ".");
    if (!state.out.empty())
        fail(platform::files::lastComponent(folder) +
             " has changes git hasn't committed. Commit them (or move them out of the folder), then import again.");
}

int importGitHistory(Run& run, Project& project) {
    Migrate::Report report = need(Migrate::history(project.folder, project, progress));
    if (project.names.head) need(project.attach(*project.names.head, progress));
    else need(project.saveState());
    if (run.args.json()) {
        emit(importAnswer(project, report));
        return 0;
    }
    std::string line = project.repo.name + " is in your Vault: " + std::to_string(report.versions) + " versions, " +
                       std::to_string(report.branches) + " branches, " + std::to_string(report.tags) + " tags.";
    if (!report.skipped.empty()) {
        line += " Left out (git submodules): ";
        for (std::size_t i = 0; i < report.skipped.size(); ++i) line += (i ? ", " : "") + report.skipped[i];
    }
    tell(line);
    return 0;
}

int importPlainFolder(Run& run, Project& project) {
    Author who = author(project.vault->grant());
    Version version = need(project.save("First version", who, std::nullopt, progress));
    if (run.args.json()) {
        Migrate::Report report;
        report.versions = 1;
        report.branches = std::int64_t(project.names.branches.size());
        std::set<std::string> contents;
        for (const Entry& entry : version.delta.changed) contents.insert(entry.id);
        report.files = std::int64_t(contents.size());
        emit(importAnswer(project, report));
        return 0;
    }
    tell(project.repo.name + " is in your Vault, at " + version.shortID() + ".");
    return 0;
}

}  // namespace

int importFolder(Run& run) {
    auto vault = openVault();
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which folder: ostrel-git import <folder>");
    if (rest[0] == "github") fail("Bringing repositories in from GitHub isn't part of this ostrel-git yet.");
    const std::string folder = resolvePath(run.here, rest[0]);
    // Checked before the vault gets a project that could never be filled.
    if (!platform::files::isDirectory(folder)) fail(folder + " isn't a folder.");
    const bool hasGit = platform::files::exists(platform::files::join(folder, ".git"));
    if (hasGit) refuseUncommittedWork(folder);
    Project project = need(Project::start(folder, run.args.option("--name"), vault));
    return hasGit ? importGitHistory(run, project) : importPlainFolder(run, project);
}

int exportBundle(Run& run) {
    auto vault = openVault();
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say where: ostrel-git export <file.bundle>");
    Project project = need(Project::open(run.here, vault));
    const std::string file = resolvePath(run.here, rest[0]);
    Export::Written written = need(Export::bundle(project, file, progress));
    for (const auto& name : written.leftOut)
        tell("Left out of the bundle: the " + name + ", a name git doesn't allow.");
    const std::string name = platform::files::lastComponent(file);
    tell(name + " holds every version. Open it anywhere with: git clone " + name + " <folder>");
    return 0;
}
