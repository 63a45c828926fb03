/*
 * Turns a project or a GitHub repository into the words, colour roles and menu entries of its list
 * row. The functions hold no state: each reads the record it is given, and those that speak of age
 * also take the present time, so equal input gives equal text. Sizes pass through Bytes::text and
 * wording through L in English and Arabic, while colours stay Ink roles for the widgets to
 * resolve. The spoken descriptions reuse the cell functions, so a row's Git state is read out in
 * the words it shows.
 */
#include "ui/views/rules/RowCells.h"

#include "git/GitHub.h"

#include "language/L.h"
#include "language/PathText.h"
#include "projects/Bytes.h"
#include "ui/views/rules/ViewRules.h"

#include <algorithm>

namespace ProjectRowCells {

namespace {

// Cuts at the last slash: "/a/b" gives "/a", and a path without a slash gives an empty string. For
// "/a" the slash is at 0, where substr would return nothing, so the root is named outright.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The separator goes before every part but the first, so one part stands alone and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? L::separator() : "") + parts[i];
    return out;
}

}  // namespace

std::optional<std::string> iconSymbol(const Project& p) {
    if (!p.isXcodeCache) return std::nullopt;
    return p.cacheNote ? "arrow.down.circle" : "hammer";
}

// A cache note takes precedence over the cache flag, and the number of clutter entries then serves
// as the tools count. The duplicate mark is added last, whichever branch ran.
std::string subLine(const Project& p) {
    std::vector<std::string> parts;
    if (p.cacheNote) {
        parts.push_back(L::format("{0} tools", "الأدوات: {0}", {L::number(static_cast<std::int64_t>(p.clutter.size()))}));
    } else if (p.isXcodeCache) {
        parts.push_back(L::t("Xcode · every Xcode project", "Xcode • كل مشاريع Xcode"));
    } else {
        parts.push_back(p.kinds.empty() ? L::t("Zoru", "شيفرة") : p.kinds.front().label());
        parts.push_back(PathText::short_(parentOf(p.url)));
    }
    if (p.isDuplicate()) parts.push_back(L::t("Duplicate", "مكرر"));
    return joined(parts);
}

std::int64_t sizeWithWorktrees(const Project& p) {
    std::int64_t w = 0;
    for (const auto& c : p.clutter) {
        // A negative worktree size is raised to 0 so that it cannot shrink the total: a project of
        // 100 bytes with worktrees of 30 and -1 comes to 130.
        if (c.kind == Clutter::Kind::worktree) w += std::max<std::int64_t>(c.size, 0);
    }
    return p.size + w;
}

std::string sizeText(const Project& p) { return Bytes::text(sizeWithWorktrees(p)); }

// While measuring, the sum so far is shown with a "+", since more may still be found. Lean is said
// only once measuring has ended with less than one byte, so a project not yet counted does not
// pass for a tidy one.
Colored clutter(const Project& p) {
    const std::int64_t c = p.clutterSize();
    if (p.isMeasuring()) {
        if (c < 1) return {L::t("Measuring…", "جارٍ القياس…"), Ink::text3};
        return {Bytes::text(c) + "+", Ink::accentText};
    }
    if (c < 1) return {L::t("Lean", "نظيف"), Ink::text3};
    return {Bytes::text(c), Ink::accentText};
}

// The project's part of the largest clutter, 50 of 200 giving 0.25. A largest value below 1
// returns 0 first, which avoids dividing by zero. The result is not clamped, so it stays within 1
// only if largestClutter is at least this project's own.
double share(const Project& p, std::int64_t largestClutter) {
    if (largestClutter < 1) return 0;
    return static_cast<double>(p.clutterSize()) / static_cast<double>(largestClutter);
}

// The first matching case wins, so the order ranks the states: a project with 3 unpushed changes
// and no remote reads "3 not pushed". The dot and the text have separate colours; in the good
// states only the dot is green and the words stay quiet.
Git git(const Project& p) {
    if (p.isXcodeCache) return {L::t("Not code", "ليس شيفرة"), Ink::text3, Ink::text3};
    if (!p.hasGit) return {L::t("No Git", "بلا Git"), Ink::text3, Ink::text3};
    if (p.notSaved() >= 1) {
        return {L::format("{0} not pushed", "{0} غير مرفوع", {L::number(p.notSaved())}), Ink::warn, Ink::warn};
    }
    if (p.notBackedUp()) return {L::t("No remote", "بلا مستودع بعيد"), Ink::danger, Ink::danger};
    if (p.backedUpVia)
        return {L::format("In {place}", "في {place}", {{"place", L::name(*p.backedUpVia)}}), Ink::ok, Ink::text2};
    if (p.uncommitted() < 1) return {L::t("Pushed", "مرفوع"), Ink::ok, Ink::text2};
    return {L::format("{0} edited", "{0} معدّل", {L::number(p.uncommitted())}), Ink::ok, Ink::text2};
}

std::string when(const std::optional<platform::TimePoint>& date, platform::TimePoint now) {
    if (!date) return L::t("Unknown", "غير معروف");
    return capitalizedFirst(L::ago(*date, now));
}

// A cache entry with no date reads as today, where a project without one falls through to
// "Unknown".
std::string lastTouched(const Project& p, platform::TimePoint now) {
    const auto date = p.lastTouched();
    if (p.isXcodeCache && !date) return L::t("Today", "اليوم");
    return when(date, now);
}

// Ranked unlike git(): unsaved changes are tested before the lack of Git, and edited files before
// the backup place. With 2 files edited and a backup place known, this says 2 files are being
// edited while git() names the place.
Colored status(const Project& p) {
    if (p.isXcodeCache) return {p.cacheNote ? *p.cacheNote : L::t("Made again by Xcode", "يعيد Xcode إنشاءه"), Ink::text3};
    if (p.notSaved() > 0)
        return {L::count(p.notSaved(), "change only here", "changes only here", "تغيير واحد هنا فقط", "تغييران هنا فقط",
                         "تغييرات هنا فقط", "تغييرًا هنا فقط"),
                Ink::warn};
    if (!p.hasGit) return {L::t("No Git: not backed up", "بلا Git: بلا نسخة احتياطية"), Ink::warn};
    if (p.notBackedUp()) return {L::t("Not backed up", "بلا نسخة احتياطية"), Ink::warn};
    if (p.uncommitted() > 0)
        return {L::count(p.uncommitted(), "file being edited", "files being edited", "ملف واحد قيد التعديل", "ملفان قيد التعديل",
                         "ملفات قيد التعديل", "ملفًا قيد التعديل"),
                Ink::text3};
    if (p.backedUpVia) return {L::format("Safe in {place}", "آمن في {place}", {{"place", L::name(*p.backedUpVia)}}), Ink::ok};
    return {L::t("Safe online", "آمن على الإنترنت"), Ink::ok};
}

// Entries depend on what applies to the project, and the keys, unlike the titles, are the same in
// both languages.
std::vector<MenuItem> menu(const Project& p) {
    std::vector<MenuItem> items;
    const std::int64_t c = p.clutterSize();
    if (c > 0) {
        items.push_back({"free", L::format("Free Up {size}…", "أفرغ {size}…", {{"size", L::word(Bytes::text(c))}}), "trash"});
    }
    if (!p.isXcodeCache) {
        items.push_back({"archive", L::t("Archive…", "أرشف…"), "archivebox"});
        if (p.hasGit) items.push_back({"backUp", L::t("Back Up History…", "انسخ السجل احتياطيًا…"), "clock.arrow.circlepath"});
    }
    // The separator is added only when something stands above it, so a cache entry with nothing to
    // free gets Copy Path alone.
    if (!items.empty()) items.push_back({"", "", ""});
    items.push_back({"copyPath", L::t("Copy Path", "انسخ المسار"), "doc.on.doc"});
    return items;
}

std::string accessibility(const Project& p, platform::TimePoint now) {
    const L::Value name = L::name(p.name());
    const L::Value g = L::word(git(p).text);
    const L::Value w = L::word(lastTouched(p, now));
    const std::int64_t c = p.clutterSize();
    if (c >= 1)
        return L::format("{name}. {git}. {size} can be freed. Last touched {when}.",
                         "{name}. {git}. يمكن إفراغ {size}. آخر استخدام: {when}.",
                         {{"name", name}, {"git", g}, {"size", L::word(Bytes::text(c))}, {"when", w}});
    return L::format("{name}. {git}. Lean. Last touched {when}.", "{name}. {git}. نظيف. آخر استخدام: {when}.",
                     {{"name", name}, {"git", g}, {"when", w}});
}

}  // namespace ProjectRowCells

namespace GitHubRowCells {

// Branch recommendations are counted one by one, while a single project recommendation is enough
// to set the archive flag. Other kinds are passed over.
Advice advice(const GitHub::Repo& repo, platform::TimePoint now) {
    Advice out;
    for (const auto& r : GitHub::recommendations(repo, now).items) {
        if (r.kind == Recommendation::Kind::branch) ++out.branches;
        if (r.kind == Recommendation::Kind::project) out.archive = true;
    }
    return out;
}

// Returns the first non-empty piece between slashes: "a/b" and "/a/b" both give "a", and a name
// that is empty or all slashes gives an empty string.
std::string owner(const GitHub::Repo& repo) {
    std::size_t start = 0;
    // The bound includes the size itself: after a trailing slash, start equals the length, where
    // substr still returns an empty piece instead of throwing, and the missing slash then ends the
    // loop.
    while (start <= repo.fullName.size()) {
        const auto slash = repo.fullName.find('/', start);
        const std::string piece = repo.fullName.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!piece.empty()) return piece;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return {};
}

std::string subLine(const GitHub::Repo& repo) {
    return owner(repo) + L::separator() + (repo.isPrivate ? L::t("Private", "خاص") : L::t("Public", "عام")) + L::separator() +
           L::t("On GitHub, not on this computer", "على GitHub، ليس على هذا الحاسوب");
}

// Bytes::text takes bytes, so the kilobytes are multiplied first: 2 becomes 2048.
std::string sizeText(const GitHub::Repo& repo) { return Bytes::text(repo.sizeKB * 1024); }

ProjectRowCells::Colored branches(int n) {
    if (n > 0) return {L::count(n, "branch", "branches", "فرع واحد", "فرعان", "فروع", "فرعًا"), Ink::accentText};
    return {L::t("Lean", "نظيف"), Ink::text3};
}

// Archived outranks deployed, and deployed outranks the advice, so a repository with a deployed
// branch is not called untouched even when archiving is advised.
ProjectRowCells::Git git(const GitHub::Repo& repo, bool archiveAdvice) {
    if (repo.isArchived) return {L::t("Archived", "مؤرشف"), Ink::text3, Ink::text3};
    if (!repo.deployedBranches.empty()) return {L::t("Deployed", "منشور"), Ink::ok, Ink::text2};
    if (archiveAdvice) return {L::t("Untouched", "دون استخدام"), Ink::warn, Ink::warn};
    return {L::t("On GitHub", "على GitHub"), Ink::ok, Ink::text2};
}

std::string accessibility(const GitHub::Repo& repo, int branches) {
    // The first sentence ends in a space so that the branch sentence can follow directly; that one
    // is left out when there are no branches to tidy.
    std::string out = L::format("{repo}, on GitHub, not on this computer. ", "{repo}، على GitHub، ليس على هذا الحاسوب. ",
                                {{"repo", L::name(repo.fullName)}});
    if (branches > 0) out += L::format("{0} branches to tidy.", "فروع للترتيب: {0}.", {L::number(branches)});
    return out;
}

}  // namespace GitHubRowCells
