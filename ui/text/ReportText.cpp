/*
 * Turns what was learned about a project on this computer into lines, badges and cards: its Git
 * state, its production map, the recommendations of the impact report and its duplicates.
 * `gitCheckup` is the longest path and builds its lines in a fixed order: history, uncommitted
 * work, branches, large files. Long lists are cut to their first few entries, with the full number
 * or the remainder given in words where the text has one. Nothing is kept between calls, and
 * `keptSummary` also serves the GitHub page's advice line.
 */
#include "ui/text/ReportText.h"

#include "language/L.h"
#include "language/PathText.h"
#include "platform/Files.h"
#include "projects/Bytes.h"
#include "projects/GitCheck.h"

namespace Report {

namespace {

// A count in the language's digits, written ungrouped as these sentences
// always have been.
template <typename N>
L::Value amount(N n) {
    return L::word(std::to_string(n));
}

// Names, branches or paths listed in the language's commas, each keeping its
// own characters and direction.
std::string commaList(const std::vector<std::string>& items, std::size_t limit) {
    // Stops at `limit` without saying that anything was left out; a caller that wants the
    // remainder told adds it itself, as `card` does.
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
        if (i) out += L::t(", ", "، ");
        out += L::isolate(items[i]);
    }
    return out;
}

// Text already made in the interface language: it goes in as it is.
L::Value made(std::string text) { return L::Value{std::move(text), true, false}; }

Line ok(std::string title) { return {"checkmark.circle.fill", Ink::ok, std::move(title), std::nullopt}; }
Line warn(std::string title, std::string detail) {
    return {"exclamationmark.triangle.fill", Ink::warn, std::move(title), std::move(detail)};
}

// Handles three cases, of which exactly one applies: a remote of its own, history kept in another
// repository, or neither. The first two return early, so a project with its own remote says
// nothing about `backedUpVia`. At least one line is added in each case.
void history(const Project& project, const GitReport& git, std::vector<Line>& lines) {
    if (git.remote) {
        // The report keeps the display form already; asking again costs
        // nothing and keeps a user name or password off the screen whatever
        // the report holds.
        const std::string remote = GitCheck::displayRemote(*git.remote);
        lines.push_back(ok(L::format("Has a remote: {remote}", "له مستودع بعيد: {remote}", {{"remote", L::name(remote)}})));
        // One commit has its own sentence, because the plural pattern would read "1 commits" in
        // English and be wrong in Arabic too.
        if (git.unpushed != 0)
            lines.push_back(warn(git.unpushed == 1 ? L::t("1 commit isn't pushed yet", "إيداع واحد لم يُرفع بعد")
                                                   : L::format("{n} commits aren't pushed yet", "{n} من الإيداعات لم تُرفع بعد",
                                                               {{"n", amount(git.unpushed)}}),
                                 L::t("They exist only on this computer until you push them.",
                                      "موجودة على هذا الحاسوب فقط حتى ترفعها.")));
        else
            lines.push_back(ok(L::t("Everything is pushed", "كل شيء مرفوع")));
        return;
    }
    if (project.backedUpVia) {
        const L::Value via = L::name(*project.backedUpVia);
        lines.push_back(ok(L::format("No remote of its own, but its history is in {via}, which is pushed",
                                     "لا مستودع بعيد خاص به، لكن سجله في {via}، وهو مرفوع", {{"via", via}})));
        // Here `notSyncedVia` plays the part that `unpushed` plays for a remote: zero gives the ok
        // line, anything else a warning that names the other repository.
        if (project.notSyncedVia != 0)
            lines.push_back(warn(project.notSyncedVia == 1
                                     ? L::format("1 commit isn't synced into {via} yet", "إيداع واحد لم يُزامَن مع {via} بعد",
                                                 {{"via", via}})
                                     : L::format("{n} commits aren't synced into {via} yet",
                                                 "{n} من الإيداعات لم تُزامَن مع {via} بعد",
                                                 {{"n", amount(project.notSyncedVia)}, {"via", via}}),
                                 L::format("Sync {via} and push it to keep them safe.", "زامن {via} وارفعه لتحفظها بأمان.",
                                           {{"via", via}})));
        else
            lines.push_back(ok(L::format("Everything is synced into {via}", "كل شيء متزامن مع {via}", {{"via", via}})));
        return;
    }
    // Having no remote is a warning even without commits; only the title changes, so that it
    // doesn't speak of "all 0 commits".
    lines.push_back(warn(git.commitCount != 0
                             ? L::format("No remote: all {n} commits are only on this computer",
                                         "لا مستودع بعيد: كل الإيداعات ({n}) على هذا الحاسوب فقط", {{"n", amount(git.commitCount)}})
                             : L::t("No commits and no remote yet", "لا إيداعات ولا مستودع بعيد بعد"),
                         L::t("Back Up History saves them as a bundle in a folder or cloud drive you choose.",
                              "«انسخ السجل احتياطيًا» يحفظها حزمةً في مجلد أو قرص سحابي تختاره.")));
}

// Merged and stale branches are reported separately, and an empty list adds no line. The title
// counts all of them but the detail names at most 5: with 7 merged branches it says 7 and lists
// the first 5.
void branches(const GitReport& git, std::vector<Line>& lines) {
    if (!git.mergedBranches.empty()) {
        const auto n = static_cast<std::int64_t>(git.mergedBranches.size());
        lines.push_back({"arrow.triangle.merge", Ink::accentText,
                         n == 1 ? L::t("1 branch is merged and could be tidied", "فرع واحد مدموج ويمكن ترتيبه")
                                : L::format("{n} branches are merged and could be tidied", "{n} من الفروع مدموجة ويمكن ترتيبها",
                                            {{"n", amount(n)}}),
                         commaList(git.mergedBranches, 5)});
    }
    if (!git.staleBranches.empty()) {
        const auto n = static_cast<std::int64_t>(git.staleBranches.size());
        lines.push_back({"clock.arrow.circlepath", Ink::accentText,
                         n == 1 ? L::t("1 branch hasn't moved in months", "فرع واحد لم يتحرك منذ أشهر")
                                : L::format("{n} branches haven't moved in months", "{n} من الفروع لم تتحرك منذ أشهر",
                                            {{"n", amount(n)}}),
                         commaList(git.staleBranches, 5)});
    }
}

}  // namespace

std::vector<Line> gitCheckup(const Project& project) {
    std::vector<Line> lines;
    // Both conditions are needed: `git` is dereferenced below, so a project without a report must
    // leave here even if `hasGit` is true. The single line returned then replaces the whole
    // check-up.
    if (!project.hasGit || !project.git) {
        lines.push_back({"xmark.octagon.fill", Ink::danger,
                         L::t("No Git: changes aren't tracked, and there's no history to go back to.",
                              "لا Git: التغييرات غير متتبَّعة، ولا سجل للرجوع إليه."),
                         L::t("Archive it to keep a checked copy somewhere safe.", "أرشفه لتحفظ نسخة موثوقة في مكان آمن.")});
        return lines;
    }
    const GitReport& git = *project.git;
    history(project, git, lines);
    if (git.uncommitted != 0)
        lines.push_back({"pencil.circle", Ink::text2,
                         git.uncommitted == 1 ? L::t("1 file changed and not committed", "ملف واحد تغيّر ولم يُودَع")
                                              : L::format("{n} files changed and not committed", "{n} من الملفات تغيّرت ولم تُودَع",
                                                          {{"n", amount(git.uncommitted)}}),
                         L::t("Work in progress. It stays on this computer until you commit it.",
                              "عمل جارٍ. يبقى على هذا الحاسوب حتى تودعه.")});
    else
        lines.push_back(ok(L::t("No uncommitted changes", "لا تغييرات غير مُودَعة")));
    branches(git, lines);
    // Takes the first 3 in the order the report holds them; further ones are neither shown nor
    // counted.
    for (std::size_t i = 0; i < git.largeFiles.size() && i < 3; ++i) {
        const auto& file = git.largeFiles[i];
        lines.push_back({"shippingbox.fill", Ink::accentText,
                         L::format("{file} is in the history at {size}", "{file} موجود في السجل بحجم {size}",
                                   {{"file", L::name(platform::files::lastComponent(file.path))},
                                    {"size", L::word(Bytes::text(file.size))}}),
                         L::t("Every clone downloads it, even though it may be gone from the project now.",
                              "كل نسخة مستنسخة تنزّله، حتى لو لم يعد في المشروع الآن.")});
    }
    return lines;
}

std::optional<Badge> branchBadge(const Project& project) {
    if (!project.git || !project.git->branch) return std::nullopt;
    // The badge warns as soon as `notSaved` is above zero, so its colour speaks of the project's
    // work and not of the branch's name.
    return Badge{*project.git->branch, project.notSaved() > 0 ? Page::Tone::warn : Page::Tone::ok};
}

// Gives the unfilled form of a symbol when `has` confirms that it exists, else the symbol as it
// came. An empty `has` also keeps the original, and is tested first because calling an empty
// `std::function` throws.
std::string outline(const std::string& symbol, const std::function<bool(const std::string&)>& has) {
    std::string plain = symbol;
    // Each pass removes five characters, so the loop ends. "cylinder.split.1x2.fill" becomes
    // "cylinder.split.1x2", and a name without ".fill" is unchanged.
    for (auto at = plain.find(".fill"); at != std::string::npos; at = plain.find(".fill")) plain.erase(at, 5);
    return has && has(plain) ? plain : symbol;
}

std::string readingMap() {
    return L::t("Reading the code to see what production depends on…", "جارٍ قراءة الشيفرة لمعرفة ما يعتمد عليه الإنتاج…");
}

MapCard mapCard(const ProductionMap& map) {
    MapCard card;
    card.title = L::t("Never touched: production and everything it uses", "لا يُمسّ أبدًا: الإنتاج وكل ما يستخدمه");
    card.liveLabel = L::t("Live branches", "الفروع الحية");
    // At most 5 branches are shown. Badge and reason are pushed in the same pass, so equal indexes
    // describe the same branch.
    for (std::size_t i = 0; i < map.liveBranches.size() && i < 5; ++i) {
        card.liveBranches.push_back({map.liveBranches[i].name, Page::Tone::ok});
        card.reasons.push_back(map.liveBranches[i].reason);
    }
    // The limit is the list's own size, so every tool is named.
    card.deploys = map.deploysWith.empty() ? L::t("No deploy or CI files found.", "لم يُعثر على ملفات نشر أو CI.")
                                           : L::format("Deploys with {tools}.", "يُنشر بـ {tools}.",
                                                       {{"tools", made(commaList(map.deploysWith, map.deploysWith.size()))}});
    const L::Value live = amount(map.liveFiles.size());
    const L::Value files = amount(map.files.size());
    // Only traced imports allow a sentence about entry points: 40 live files of 120 with one entry
    // point read "40 of 120 files are reached from 1 entry point, by imports or by name."
    // Otherwise the text says why the source files are kept.
    if (map.tracedImports) {
        const std::size_t e = map.entryPoints.size();
        const std::string entries = e == 1 ? L::t("1 entry point", "نقطة دخول واحدة")
                                           : L::format("{n} entry points", "{n} من نقاط الدخول", {{"n", amount(e)}});
        card.files = L::format("{live} of {files} files are reached from {entries}, by imports or by name.",
                               "{live} من أصل {files} من الملفات يُوصل إليها من {entries}، عبر الاستيراد أو بالاسم.",
                               {{"live", live}, {"files", files}, {"entries", made(entries)}});
    } else {
        card.files = L::format("{live} of {files} files count as live. Imports in this language aren't traced yet, so every "
                               "source file is kept.",
                               "{live} من أصل {files} من الملفات تُعد حية. لا يُتتبَّع الاستيراد في هذه اللغة بعد، لذا يُحفظ كل "
                               "ملف مصدري.",
                               {{"live", live}, {"files", files}});
    }
    // These texts begin with a space because they are appended to the sentence above. Without tags
    // nothing is added.
    if (map.tagCount == 1)
        card.files += L::t(" 1 tag kept as releases.", " وسم واحد محفوظ كإصدار.");
    else if (map.tagCount > 1)
        card.files += L::format(" {n} tags kept as releases.", " {n} من الوسوم محفوظة كإصدارات.", {{"n", amount(map.tagCount)}});
    return card;
}

std::string kindSymbol(Recommendation::Kind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later. The return after the switch serves values outside the enumerators.
    switch (kind) {
        case Recommendation::Kind::project: return "archivebox.fill";
        case Recommendation::Kind::duplicate: return "square.on.square.fill";
        case Recommendation::Kind::branch: return "arrow.triangle.branch";
        case Recommendation::Kind::buildOutput: return "hammer.fill";
        case Recommendation::Kind::dataFile: return "cylinder.split.1x2.fill";
        case Recommendation::Kind::largeFile: return "shippingbox.fill";
        case Recommendation::Kind::unusedSource: return "doc.text.magnifyingglass";
        case Recommendation::Kind::history: return "clock.arrow.circlepath";
    }
    return "doc";
}

Card card(const Recommendation& r) {
    Card c;
    // The check always answers yes, so every card gets the unfilled form: "hammer.fill" is shown
    // as "hammer".
    c.symbol = outline(kindSymbol(r.kind), [](const std::string&) { return true; });
    c.title = r.title;
    // Only low risk gets the ok tone; any other level warns.
    c.risk = {Recommendation::label(r.risk), r.risk == Recommendation::Risk::low ? Page::Tone::ok : Page::Tone::warn};
    if (r.bytes > 0) c.amount = Bytes::text(r.bytes);
    c.detail = r.detail;
    c.evidence = r.evidence;
    // A single path is listed only for unused source; for the other kinds the list appears from
    // two paths on. Four are written out, so 7 paths give four and "and 3 more".
    if (r.paths.size() > 1 || r.kind == Recommendation::Kind::unusedSource) {
        const std::string paths = commaList(r.paths, 4);
        c.paths = r.paths.size() >= 5 ? L::format("{paths} and {n} more", "{paths} و{n} غيرها",
                                                  {{"paths", made(paths)}, {"n", amount(r.paths.size() - 4)}})
                                      : paths;
    }
    c.action = L::format("What to do: {action}", "ما العمل: {action}", {{"action", made(r.action)}});
    return c;
}

// Writes one entry a line, four at most, and adds a line for the remainder: 6 entries give four
// lines and "and 2 more". An empty list gives an empty text, which the GitHub page turns into no
// detail.
std::string keptSummary(const std::vector<std::string>& kept) {
    std::string out;
    for (std::size_t i = 0; i < kept.size() && i < 4; ++i) {
        if (i) out += "\n";
        out += kept[i];
    }
    if (kept.size() >= 5) {
        out += "\n" + L::format("and {n} more", "و{n} غيرها", {{"n", amount(kept.size() - 4)}});
    }
    return out;
}

std::string keptSummary(const ImpactReport::Outcome& report) { return keptSummary(report.kept); }

std::optional<Line> reportFooter(const ImpactReport::Outcome& report) {
    // An empty list of recommendations is asked about first, so its line appears whether or not
    // anything is kept. With recommendations, the kept line needs at least one kept entry, and its
    // title counts all of them while the detail is shortened.
    if (report.recommendations.empty())
        return Line{"checkmark.seal.fill", Ink::ok,
                    L::t("Nothing to move. Everything here is used or deployed.", "لا شيء للنقل. كل ما هنا مستخدم أو منشور."),
                    keptSummary(report)};
    if (report.kept.empty()) return std::nullopt;
    return Line{"lock.fill", Ink::text3,
                L::format("Kept because something uses it: {n}", "محفوظ لأن شيئًا يستخدمه: {n}", {{"n", amount(report.kept.size())}}),
                keptSummary(report)};
}

// Gives one line for each other place of the same repository, then one for a name that looks like
// a copy. Both can appear, and the result is empty when neither holds.
std::vector<Line> duplicates(const Project& project) {
    std::vector<Line> lines;
    for (const auto& place : project.sameRepositoryAs)
        lines.push_back({"square.on.square.fill", Ink::accentText,
                         L::format("The same repository is also at {path}", "المستودع نفسه موجود أيضًا في {path}",
                                   {{"path", L::name(PathText::short_(place))}}),
                         std::nullopt});
    if (project.looksLikeCopy)
        lines.push_back({"doc.on.doc.fill", Ink::accentText,
                         L::t("Its name says it's a copy. Archive it if you no longer need it.",
                              "اسمه يدل على أنه نسخة. أرشفه إن لم تعد تحتاجه."),
                         std::nullopt});
    return lines;
}

KeepRow archiveRow(const Project& project) {
    // Only `hasGit` is asked, not the report, so the row offers a bundle even while no report is
    // there.
    if (project.hasGit)
        return {L::t("Git bundle or archive", "حزمة Git أو أرشيف"),
                L::t("Back Up History saves every branch and tag, checked. Archive zips it, checked file by file.",
                     "«انسخ السجل احتياطيًا» يحفظ كل فرع ووسم بعد التحقق. «أرشف» يضغطه بعد التحقق ملفًا ملفًا.")};
    return {L::t("Archive", "أرشيف"),
            L::t("A zip without its rebuildable folders, checked file by file.",
                 "ملف مضغوط بلا مجلداته القابلة لإعادة البناء، يُتحقق منه ملفًا ملفًا.")};
}

}  // namespace Report
