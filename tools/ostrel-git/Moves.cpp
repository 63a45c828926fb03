// Going back, branches, tags and fetch: the commands that move the folder
// between versions or add names. None has a JSON answer; --json changes
// nothing here.

#include "Front.h"

using versions::Project;

namespace {

// Going back saves what the folder held first, when that is not saved yet.
void tellUndo(const Project::Restored& done) {
    if (!done.saved) return;
    const std::string saved = done.saved->shortID();
    tell("What was here is saved as " + saved + ", so Undo is: ostrel-git restore " + saved);
}

}  // namespace

int restore(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which version, branch or tag.");
    Project project = need(Project::open(run.here, vault, progress));
    Author who = author(vault->grant());
    Project::Restored done = need(project.restore(rest[0], who, progress));
    tellUndo(done);
    tell("The folder is now at " + done.version.shortID() + ": " + done.version.title());
    return 0;
}

int branch(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say the branch's name.");
    Project project = need(Project::open(run.here, vault, progress));
    need(project.branch(rest[0]));
    tell("On " + rest[0] + " now. Saves go there.");
    return 0;
}

int switchBranch(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say which branch.");
    Project project = need(Project::open(run.here, vault, progress));
    Author who = author(vault->grant());
    const std::optional<std::string> was = project.head.branch;
    Project::Restored done = need(project.switchTo(rest[0], who, progress));
    // The save went onto the branch the folder was on, whose tip it is now:
    // switching back is the whole way back.
    if (done.saved && was)
        tell("What was here is saved as " + done.saved->shortID() + " on " + *was +
             ", so Undo is: ostrel-git switch " + *was);
    else tellUndo(done);
    tell("On " + rest[0] + ".");
    return 0;
}

int tag(Run& run) {
    auto vault = openVault(run);
    const auto& rest = run.args.positional();
    if (rest.empty()) fail("Say the tag's name.");
    Project project = need(Project::open(run.here, vault, progress));
    std::optional<std::string> at;
    if (rest.size() > 1) at = rest[1];
    need(project.tag(rest[0], at));
    tell("Tagged " + rest[0] + ".");
    return 0;
}

int fetch(Run& run) {
    auto vault = openVault(run);
    Project project = need(Project::open(run.here, vault, progress));
    bool moved = need(project.fetch(progress));
    tell(moved ? "Brought the folder up to date with your Vault." : "Nothing new.");
    return 0;
}
