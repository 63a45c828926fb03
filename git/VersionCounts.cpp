/*
 * Turns lists of differing files, or the totals a Version carries, into three separate counts,
 * then words them. Status and Comparison both go through the overload that takes two lists, so a
 * change to its rule reaches both, while Version has its own arithmetic. The text functions take
 * finished counts and get their language from L.
 */
#include "git/VersionCounts.h"

#include "language/L.h"

#include <algorithm>

namespace OstrelGit {

Counts counts(const std::vector<Change>& changed, const std::vector<std::string>& removed) {
    Counts c;
    c.added = static_cast<std::int64_t>(std::count_if(changed.begin(), changed.end(), [](const Change& x) { return x.isNew(); }));
    // New files sit in the same list, so they are subtracted: five entries with two new give 2
    // added and 3 changed.
    c.changed = static_cast<std::int64_t>(changed.size()) - c.added;
    c.removed = static_cast<std::int64_t>(removed.size());
    return c;
}

Counts counts(const Status& status) { return counts(status.changed, status.removed); }

Counts counts(const Comparison& comparison) { return counts(comparison.changed, comparison.removed); }

Counts counts(const Version& version) {
    Counts c;
    // version.changed includes the added files: 5 with 2 added gives 3 and 2, and 5 with 7 gives 0
    // and 5. The inner max keeps the upper bound from falling below zero, which std::clamp
    // requires.
    c.added = std::clamp<std::int64_t>(version.added, 0, std::max<std::int64_t>(version.changed, 0));
    c.changed = std::max<std::int64_t>(version.changed, 0) - c.added;
    c.removed = std::max<std::int64_t>(version.removed, 0);
    return c;
}

std::string kindWord(const Change& change) { return change.isNew() ? L::t("added", "مضاف") : L::t("changed", "متغيّر"); }

std::string removedWord() { return L::t("removed", "محذوف"); }

std::string changedText(std::int64_t n) { return L::format("{0} changed", "{0} متغيّر", {L::number(n)}); }

std::string addedText(std::int64_t n) { return L::format("{0} added", "{0} مضاف", {L::number(n)}); }

std::string removedText(std::int64_t n) { return L::format("{0} removed", "{0} محذوف", {L::number(n)}); }

std::string countsLine(const Counts& counts) {
    std::string line;
    auto add = [&line](std::int64_t n, std::string (*text)(std::int64_t)) {
        // Leaving before the separator is written keeps a skipped count from leaving a stray mark.
        if (n == 0) return;
        if (!line.empty()) line += L::separator();
        line += text(n);
    };
    add(counts.changed, changedText);
    add(counts.added, addedText);
    add(counts.removed, removedText);
    return line;
}

std::string allThree(const Counts& counts) {
    return L::format("{c} changed, {a} added, {r} removed", "{c} متغيّر، {a} مضاف، {r} محذوف",
                     {{"c", L::number(counts.changed)}, {"a", L::number(counts.added)}, {"r", L::number(counts.removed)}});
}

std::string sinceVersion(const Counts& counts, const std::string& shortID) {
    return L::format("{c} changed, {a} added, {r} removed since version {v}.",
                     "{c} متغيّر، {a} مضاف، {r} محذوف منذ النسخة {v}.",
                     {{"c", L::number(counts.changed)},
                      {"a", L::number(counts.added)},
                      {"r", L::number(counts.removed)},
                      {"v", L::name(shortID)}});
}

}  // namespace OstrelGit
