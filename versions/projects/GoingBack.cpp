// Moving the folder between versions, and adding branch and tag names.

#include "versions/projects/Project.h"

#include "versions/store/Failure.h"

#include <set>

namespace versions {

namespace {

// Moves the folder to a recorded version and puts new names on versions. restore, attach and fetch
// each settle the target id first, then look at the work in the folder, call writeOut, and change
// head and store it only when that has succeeded, so a failed write leaves the old head in place.
// They differ in what they do with unsaved work: restore saves it when on a branch, while attach
// and fetch refuse. branch and tag write no files; they send an altered copy of the names.
platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

// Every content any version holds. A version's entries are all in its own
// delta or in an ancestor's, so the deltas name every content there is.
std::set<std::string> contentsOfAllVersions(const VersionMap& versions) {
    std::set<std::string> ids;
    // Only changed entries carry a content id; a delta's removals are bare paths and add nothing
    // to the set.
    for (const auto& [id, version] : versions)
        for (const Entry& entry : version.delta.changed) ids.insert(entry.id);
    return ids;
}

}  // namespace

platform::Result<Project::Restored> Project::restore(std::string_view name, const Author& author,
                                                     const ProgressText& progress) {
    // The text as typed is needed again after the target is known: for the message, and to tell
    // whether a branch was asked for by name.
    const std::string typed(name);
    auto resolved = resolve(typed);
    if (!resolved) return resolved.error();
    const std::string target = *resolved;
    // resolve hands back a branch's or tag's id without looking it up in versions. This check is
    // what keeps the later versions.at(target) calls from throwing.
    if (!versions.count(target)) return failure("No version " + typed + ".");

    const std::optional<std::string> branchBefore = head.branch;
    std::optional<Version> saved;
    // With no branch in head nothing is compared or saved, and the folder goes straight to
    // writeOut.
    if (head.branch) {
        auto state = status();
        if (!state) return state.error();
        if (!state->delta.isEmpty()) {
            if (progress) progress("Saving what's here first");
            const Version& goal = versions.at(target);
            // A version with an empty title is named by its short id, so the new version's title
            // doesn't break off after "Before going back to".
            const std::string title = goal.title().empty() ? goal.shortID() : goal.title();
            auto made = save("Before going back to " + title, author, std::nullopt, progress);
            if (!made) return made.error();
            saved = std::move(*made);
        }
    }
    if (auto written = writeOut(target, progress); !written) return written.error();

    // Collected after the save, so the branches are compared as they stand now, not as they stood
    // when the call began.
    std::set<std::string> pointing;
    for (const auto& [branch, id] : names.branches)
        if (id == target) pointing.insert(branch);
    std::optional<std::string> chosen;
    // The most explicit choice wins. Say a tag was typed, main and dev both point at its version,
    // and the folder was on dev: the tag is no branch, so dev is kept. Had the folder been on a
    // third branch, names.head would decide if it is one of the two; otherwise no branch is
    // chosen.
    if (names.branches.count(typed)) {
        chosen = typed;
    } else if (branchBefore && pointing.count(*branchBefore)) {
        chosen = branchBefore;
    } else if (names.head && pointing.count(*names.head)) {
        chosen = names.head;
    } else if (pointing.size() == 1) {
        chosen = *pointing.begin();
    }
    head = Head{chosen, target};
    if (auto written = saveState(); !written) return written.error();
    return Restored{versions.at(target), std::move(saved)};
}

// restore would also take a tag or the start of an id, so the name is checked against the branches
// first. Since resolve looks at branches before anything else, the same text then leads to that
// branch.
platform::Result<Project::Restored> Project::switchTo(const std::string& branch, const Author& author,
                                                      const ProgressText& progress) {
    if (!names.branches.count(branch))
        return failure("No branch called " + branch + ". Make it with: ostrel-git branch " + branch);
    return restore(branch, author, progress);
}

// Puts the folder on a branch without saving anything. Each check comes before writeOut, so a
// refusal changes no file in the folder.
platform::Status Project::attach(const std::string& branch, const ProgressText& progress) {
    auto found = names.branches.find(branch);
    if (found == names.branches.end()) return failure("No branch called " + branch + ".");
    const std::string target = found->second;

    // Writing out moves what it replaces to the Trash, but a folder's only
    // copy of some work should not leave it unasked: refuse instead.
    auto wanted = manifest(target);
    if (!wanted) return wanted.error();
    auto now = scan();
    if (!now) return now.error();
    // Asked in the opposite direction from status: this is the way from what's here to what the
    // branch holds. changed lists what would be written, removed what is here but not on the
    // branch.
    const Delta delta = wanted->delta(*now);
    const std::set<std::string> known = contentsOfAllVersions(versions);
    // Looks up the content that is in the folder now, not the one the delta brings. A path that
    // isn't here has nothing to lose, and a file whose content any version holds, even under
    // another path, doesn't block.
    auto unsaved = [&](const std::string& path) {
        auto here = now->entries.find(path);
        return here != now->entries.end() && !known.count(here->second.id);
    };
    std::vector<std::string> touched(delta.removed);
    for (const Entry& entry : delta.changed) touched.push_back(entry.path);
    for (const std::string& path : touched)
        if (unsaved(path)) {
            // Off any branch, going back saves nothing first, so the way on
            // that the sentence names works once the work is moved away.
            head = Head{};
            // The cleared head is stored before the refusal goes out; if storing fails, that error
            // is returned instead.
            if (auto written = saveState(); !written) return written;
            return failure("This folder has work that isn't in any version yet, such as " + path +
                           ". Move it out of the folder, then run: ostrel-git restore " + branch);
        }

    if (auto written = writeOut(target, progress); !written) return written;
    head = Head{branch, target};
    return saveState();
}

// The new branch starts at the version the folder is on, so no files need writing. head takes the
// new name only after the send has succeeded.
platform::Status Project::branch(const std::string& name) {
    if (!name.empty() && name.front() == '-') return failure("A branch's name can't begin with \"-\": choose another one.");
    if (names.branches.count(name)) return failure("There's already a branch called " + name + ".");
    if (!head.version) return failure("Save a version first.");
    Names next = names;
    next.branches[name] = *head.version;
    if (auto sent = send({}, next); !sent) return sent;
    head.branch = name;
    return saveState();
}

// Without `at` the tag goes on head's version. With it, a branch, another tag or an id will do,
// even while head has no version. head doesn't change, so no state is stored.
platform::Status Project::tag(const std::string& name, const std::optional<std::string>& at) {
    if (!name.empty() && name.front() == '-') return failure("A tag's name can't begin with \"-\": choose another one.");
    if (names.tags.count(name)) return failure("There's already a tag called " + name + ".");
    std::optional<std::string> version = head.version;
    if (at) {
        auto resolved = resolve(*at);
        if (!resolved) return resolved.error();
        version = *resolved;
    }
    if (!version) return failure("Save a version first.");
    Names next = names;
    next.tags[name] = *version;
    return send({}, next);
}

// True means that files were written and head moved on; false means there was nothing to do: no
// branch in head, a branch that is gone, or one already at head's version.
platform::Result<bool> Project::fetch(const ProgressText& progress) {
    if (auto loaded = load(progress); !loaded) return loaded.error();
    if (!head.branch) return false;
    auto found = names.branches.find(*head.branch);
    if (found == names.branches.end() || found->second == head.version) return false;
    const std::string target = found->second;
    // Has to run while head.version is still the old one: against the new target, every file that
    // moved on would look like a change made here.
    auto state = status();
    if (!state) return state.error();
    if (!state->delta.isEmpty())
        return failure(*head.branch +
                       " moved on in your Vault and this folder has unsaved changes. Save them on a new branch "
                       "first: ostrel-git branch <name>, then ostrel-git save");
    if (auto written = writeOut(target, progress); !written) return written.error();
    head.version = target;
    if (auto saved = saveState(); !saved) return saved.error();
    return true;
}

}  // namespace versions
