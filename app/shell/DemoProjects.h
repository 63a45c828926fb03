#pragma once
// The demo sandbox: a fake home with a fixed set of generated projects and
// real git repositories, a folder that plays the Trash, one for archives and
// backups, and a support folder. Every run builds the same tree, with dates
// relative to the moment of the run. Clutter files are sparse: the sandbox
// shows about 11.7 GB of clutter while using almost no disk.
//
// The sandbox lives in a private 0700 folder made fresh under the temporary
// folder (`makeBase`), marked as ours; `make` rebuilds only a folder that
// carries that mark, so it can never delete a tree it did not create. The
// process that made a sandbox holds an flock on its mark until it ends, so a
// later start can tell the sandbox of a demo that was killed or crashed
// (`sweepAbandoned`) from one whose demo still runs.

#include "git/GitHubRepo.h"
#include "git/OstrelGit.h"
#include "platform/Ids.h"
#include "platform/Result.h"

#include <string>
#include <vector>

class DemoProjects {
public:
    // The mark `makeBase` leaves in the sandbox's root.
    static constexpr const char* markName = ".ostrel-demo-sandbox";

    // A new private folder under the temporary folder, named after the app
    // ("Ostrel Zoru Demo-…"), with the mark in it, held while this process
    // lives. When a sandbox was put by with `handOver`, that one instead (once).
    static platform::Result<DemoProjects> makeBase();
    // Demo mode makes its sandbox before anything reads a setting; the demo's
    // start-up, later, asks `makeBase` for one and gets this one.
    static void handOver(const DemoProjects& sandbox);

    // Removes the sandboxes under the temporary folder that no living process
    // holds: folders of this user's, private, carrying the mark. Anything
    // else there, and every sandbox whose demo still runs, is left alone.
    // Gives the folders removed.
    static std::vector<std::string> sweepAbandoned();
    // A sandbox at `base` (tests; `makeBase` for the app).
    explicit DemoProjects(std::string base);

    const std::string& base() const { return base_; }
    std::string home() const { return base_ + "/Home"; }
    std::vector<std::string> roots() const { return {home() + "/Developer", home() + "/Documents"}; }
    std::string derivedData() const { return home() + "/Library/Developer/Xcode/DerivedData"; }
    std::string trash() const { return base_ + "/Trash"; }
    std::string saved() const { return base_ + "/Saved"; }
    std::string support() const { return base_ + "/Support"; }

    // Empties the sandbox (the mark stays) and builds every project again.
    // Refuses, touching nothing, when `base` is not a real folder of ours
    // carrying the mark. Failures inside the generation (a write, a git
    // child, git missing altogether) are skipped and the rest still runs, so
    // a project may come out partial. `git` is the program to run.
    platform::Status make(platform::TimePoint now, const std::string& git);
    // Now, with the app's git; then, when the versions tool has an
    // environment (a vault for the demo), design-tokens' versions through
    // `tool`.
    platform::Status make(const OstrelGit::Tool& tool);

    // The versions the tour shows: starts versions for `folder` through the
    // versions tool, saves "First version", adds spacing.js and saves
    // "Spacing tokens", then writes motion.js and leaves it unsaved, so the
    // folder has a change since its last version. Each failure (no tool, no
    // vault) is skipped and the next step runs; returns when the tool is done.
    static void keepVersions(const OstrelGit::Tool& tool, const std::string& folder);
    // The design-tokens project, whose versions the tour shows.
    std::string designTokensFolder() const { return home() + "/Developer/design-tokens"; }

    // The app is quitting: every `make` of this process skips the steps still
    // to come (the git child that runs ends first) and answers stopped, so a
    // quit asked while the sandbox is being built does not wait for all of it.
    // For the rest of the process.
    static void stopMaking();

    // Two sample GitHub repositories, dates relative to `now`: an old private
    // one with stale branches, and a fresh one that deploys and is under review.
    static std::vector<GitHub::Repo> gitHubRepos(platform::TimePoint now);

private:
    std::string base_;
};
