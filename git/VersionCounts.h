#pragma once
// One way of counting what differs between a folder and the version it is
// on, used by every versions screen, so the card, History and Compare never
// tell a user two things about the same folder:
//   changed  a path the version has, now with other contents (the tool gives
//            its identifier in that version);
//   added    a path the version does not have;
//   removed  a path of the version the folder no longer holds.
// Each file is in exactly one of the three, and the words a screen writes
// for them come from here too.

#include "git/OstrelGit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OstrelGit {

struct Counts {
    std::int64_t changed = 0;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::int64_t total() const { return changed + added + removed; }
    bool operator==(const Counts&) const = default;
};

Counts counts(const std::vector<Change>& changed, const std::vector<std::string>& removed);
Counts counts(const Status& status);
Counts counts(const Comparison& comparison);
// A saved version's own counts, against the version before it.
Counts counts(const Version& version);

// The word a listed file gets: "changed" or "added"; and "removed".
std::string kindWord(const Change& change);
std::string removedWord();

// "2 changed", "1 added", "0 removed": one count with its word.
std::string changedText(std::int64_t n);
std::string addedText(std::int64_t n);
std::string removedText(std::int64_t n);

// The counts that are not zero, joined by the language's separator
// ("1 changed · 1 added"); empty when nothing differs.
std::string countsLine(const Counts& counts);

// All three, zeros too: "1 changed, 1 added, 0 removed".
std::string allThree(const Counts& counts);

// "1 changed, 1 added, 0 removed since version <short>."
std::string sinceVersion(const Counts& counts, const std::string& shortID);

}  // namespace OstrelGit
