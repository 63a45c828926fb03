#pragma once
// The one-time restore offer on a computer newly connected to the vault:
// what the vault's documents hold, told as one question. Fetching comes from
// SyncEngine::fetchAll(), which applies nothing and leaves the rows for the
// next pass to merge, so declining the offer loses nothing either way.

#include "sync/AppDocuments.h"
#include "sync/SyncBody.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZoruSync {

struct RestoreSummary {
    int settings = 0;
    int folders = 0;                          // live extra folders
    std::vector<std::string> missingFolders;  // of those, the ones not on this computer, ascending
    int projects = 0;
    std::vector<GitProject> missingProjects;  // in name order
    int historyDays = 0;
    std::int64_t freed = 0;                   // every computer's bytes freed

    bool operator==(const RestoreSummary&) const = default;
    bool isEmpty() const { return settings + folders + projects + historyDays == 0 && freed == 0; }
    // "Restore 3 settings, 2 folders, 1 project, 14 days of history?" in the
    // interface language; with only a freed total, a question about that.
    std::string question() const;
};

RestoreSummary summary(const std::map<std::string, SyncBody>& all, const std::string& home);

// The offer mark in the sync state store ("offered" = "1"): once set, the
// offer never comes back for that space on this computer.
bool hasOfferedRestore(const SyncStateStore* state);
void setOfferedRestore(SyncStateStore* state, bool offered);

}  // namespace ZoruSync
