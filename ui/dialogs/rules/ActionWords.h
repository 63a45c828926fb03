#pragma once
// The sentences of the main window's actions (Undo, archive, git-history
// backup, tidy, delete for good, Docker), built from counts, names and sizes
// in the interface language. Names, paths and branches keep their own
// characters; counts and fixed words take the language's digits.

#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "git/GitActions.h"
#include "git/GitBackup.h"
#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ActionWords {

// ---- Undo ----
std::string undoMessage(const Journal::UndoOutcome& result);
// The Undo button's tooltip for the newest undoable batch's title.
std::string undoTooltip(const std::optional<std::string>& title);

// ---- Archive ----
std::string archiveTitle(const std::string& name);
std::string archiveDetail(std::int64_t clutterSize);
// What exists only on this computer; empty when nothing is counted.
std::string localOnlyWarning(const std::string& name, int unpushed, int uncommitted);
std::string noCopyWarning(bool hasGit);
std::string secretsTitle(const std::vector<std::string>& secrets);
std::string archivedDetail(int checked, const std::string& place, const std::string& zipName, std::int64_t zipSize,
                           std::int64_t leftOutClutter, std::size_t leftOutSecrets, bool trashed);
// The box that asks before secret files end up only in the Trash.
std::string secretsOnlyInTrash(std::size_t secrets);

// ---- Back up git history ----
std::string backUpDetail(std::size_t projects);
std::string backedUpDetail(const GitBackup::Outcome& result, const std::string& place);
std::string backUpBar(std::size_t projects);

// ---- Tidy ----
std::string tidyTitle(const std::string& name);
std::string tidyWarning(const std::vector<std::string>& notInDoAll);
std::string doAllButton(std::size_t steps);
struct Pushed {
    bool saved = false;
    std::string words;
};
Pushed pushWords(const GitActions::PushOutcome& result, const GitActions::PushPlan& plan);

// ---- Delete for good ----
std::string deleteTitle(std::int64_t total);
std::string deleteDetail(const std::vector<TrashItem>& items);
// `deleted` items went; `skipped` were left alone. None deleted: says so.
std::string deletedToast(std::int64_t freed, std::size_t deleted, std::size_t skipped);

// ---- The Trash review ----
std::string trashHeadline(std::int64_t total);
// Why some rows start unticked (`unsafe` of them) or that all were checked.
std::string trashExplanation(std::size_t unsafe);
std::string trashDeleteButton(std::size_t ticked, std::int64_t bytes);
std::string trashSummary(std::size_t ticked, std::size_t kept);

// ---- Docker ----
std::string dockerDetail(std::int64_t buildCache);
std::string dockerButton(std::int64_t total);
std::string dockerFreed(std::int64_t freed);
// Freed bytes from the totals before and after (after absent: 0), never below 0.
std::int64_t dockerFreedBytes(std::int64_t before, std::optional<std::int64_t> after);

}  // namespace ActionWords
