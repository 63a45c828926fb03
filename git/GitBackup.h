#pragma once
// Keeping the whole git history of chosen projects somewhere the user picks:
// one git bundle per project (every branch, tag and other ref), each checked
// by git after it was written, in a new dated folder with a plain-text note
// on how to get a project back. The projects themselves are only read.
//
// Synchronous: one git child at a time, waited for on the calling thread, so
// callers run a backup on a background thread; the progress function is
// called on that thread. A git problem with one project never fails the
// backup: it becomes a skipped entry with a short reason. A stop asked for
// ends a running git child and is taken between projects: the dated folder
// and everything written into it are removed, and the outcome says stopped.

#include "cleanup/Destination.h"
#include "platform/Ids.h"
#include "platform/Result.h"
#include "projects/Project.h"

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace GitBackup {

struct Saved {
    std::string name;  // the project's display name
    std::string file;  // the checked bundle
    bool operator==(const Saved&) const = default;
};

struct Skipped {
    std::string name;
    std::string reason;  // a short sentence in the interface language
    bool operator==(const Skipped&) const = default;
};

struct Outcome {
    std::string folder{};        // the dated folder made for this backup
    std::vector<Saved> saved{};  // in the order of the projects
    std::vector<Skipped> skipped{};
    // Stopped before it was done: nothing was kept and nothing above is set.
    // Neither a success to show nor an error.
    bool stopped = false;
    bool operator==(const Outcome&) const = default;
};

// Receives a sentence and the fraction done (0 to 1).
using Progress = std::function<void(const std::string& text, double fraction)>;

// The note written beside the bundles.
inline constexpr std::string_view noteName = "How to restore.txt";
// Each git child (writing or checking one bundle) is stopped after this many
// seconds; the project is then skipped.
inline constexpr double gitTimeout = 600;

// Makes "Git history <yyyy-MM-dd>" (or the first free "... 2", "... 3") in the
// destination's folder and writes a bundle there for every project with git,
// in order; projects without git are left out without a word. Fails with the
// file system's sentence when the destination, the dated folder or the note
// cannot be made; bundles already written stay.
platform::Result<Outcome> backUp(const std::vector<Project>& projects, const Destination& destination,
                                platform::TimePoint date, const Progress& progress, std::stop_token stop = {});

// The note's text, in the interface language: what was saved on `date`, how
// to clone a bundle and push it again, and one line per saved or skipped
// project. `projects` are the ones that took part (each saved entry's folder
// is read from the project it came from). Ends with a line feed.
std::string note(const Outcome& result, const std::vector<Project>& projects, platform::TimePoint date);

}  // namespace GitBackup
