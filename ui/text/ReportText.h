#pragma once
// What the lower half of the project page says: the git check-up, the
// production map, the impact report's cards and kept line, the duplicates
// and the safekeeping rows. Texts in the interface language; names, paths,
// branches and addresses keep their own characters. Pure.

#include "projects/ImpactReport.h"
#include "projects/Project.h"
#include "ui/text/PageText.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Report {

using Page::Badge;
using Page::Line;

// --- Git check-up ---
std::vector<Line> gitCheckup(const Project& project);
// The branch badge in the check-up's head: warn while anything is not saved
// elsewhere; none without a git report or branch.
std::optional<Badge> branchBadge(const Project& project);

// --- Status line symbol ---
// The name without ".fill" when `has` knows that outline symbol, else as given.
std::string outline(const std::string& symbol, const std::function<bool(const std::string&)>& has);

// --- Production map ---
struct MapCard {
    std::string title;  // "Never touched: production and everything it uses"
    std::string liveLabel;
    std::vector<Badge> liveBranches;     // the first 5
    std::vector<std::string> reasons;    // each badge's tooltip
    std::string deploys;
    std::string files;
};
MapCard mapCard(const ProductionMap& map);
std::string readingMap();

// --- Impact report ---
struct Card {
    std::string symbol;  // the kind's symbol, ".fill" already removed
    std::string title;
    Badge risk;
    std::string amount;  // empty when the recommendation frees nothing
    std::string detail;
    std::vector<std::string> evidence;
    std::optional<std::string> paths;
    std::string action;
};
// The kind's symbol as the card stores it (with ".fill").
std::string kindSymbol(Recommendation::Kind kind);
Card card(const Recommendation& recommendation);
// The first 4 kept entries, one a line, then "and <m> more"; empty when none.
std::string keptSummary(const std::vector<std::string>& kept);
std::string keptSummary(const ImpactReport::Outcome& report);
// The line under the cards: the kept line, or "Nothing to move" without
// recommendations; none when there are cards and nothing is kept.
std::optional<Line> reportFooter(const ImpactReport::Outcome& report);

// --- Duplicates ---
std::vector<Line> duplicates(const Project& project);

// --- Safekeeping ---
struct KeepRow {
    std::string title;
    std::string detail;
};
KeepRow archiveRow(const Project& project);

}  // namespace Report
