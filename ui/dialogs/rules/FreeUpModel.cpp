/*
 * Prepares what the free-up dialog shows, from sorting out folders to wording the sentences.
 * Folders a program is using are separated from the movable ones, which can then be ordered by
 * size; a ListModel holds the rows, the ticked ids and whether the list is expanded. The text
 * functions keep no state and fill English and Arabic sentence pairs through L. A negative size
 * means unmeasured throughout: it sorts last, adds nothing to a total and reads as still
 * measuring.
 */
#include "ui/dialogs/rules/FreeUpModel.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <algorithm>

namespace FreeUp {

namespace {

// A count in the language's digits, written ungrouped as these sentences
// always have been.
template <typename N>
L::Value amount(N n) {
    return L::word(std::to_string(n));
}

// Arabic changes the noun with the number, so four Arabic forms go along with the two English
// ones.
L::Value folders(std::size_t n) {
    return L::word(L::count(static_cast<std::int64_t>(n), "folder", "folders", "مجلد واحد", "مجلدان", "مجلدات", "مجلدًا"));
}

// Text already made in the interface language: it goes in as it is.
L::Value made(std::string text) { return L::Value{std::move(text), true, false}; }

}  // namespace

ListModel::ListModel(std::vector<Item> items) : items_(std::move(items)) {
    // Every row starts ticked. Ticks are kept by id, so two rows with the same id share one tick
    // and tickedCount counts them once. The loop reads items_ because the parameter has been moved
    // from.
    for (const auto& item : items_) ticked_.insert(item.id);
}

void ListModel::tick(const std::string& id, bool on) {
    // The id is not checked against the rows: an unknown one raises tickedCount but adds nothing
    // to tickedBytes or tickedItems.
    if (on) ticked_.insert(id);
    else ticked_.erase(id);
}

std::int64_t ListModel::tickedBytes() const {
    std::int64_t total = 0;
    // Negative sizes are raised to 0 before adding, so ticked rows of 500, -1 and 200 give 700,
    // not 699.
    for (const auto& item : items_)
        if (ticked_.count(item.id)) total += std::max<std::int64_t>(item.size, 0);
    return total;
}

std::vector<Item> ListModel::tickedItems() const {
    std::vector<Item> out;
    // Walks the rows rather than the set, because the set is sorted by id and would lose the row
    // order.
    for (const auto& item : items_)
        if (ticked_.count(item.id)) out.push_back(item);
    return out;
}

std::size_t ListModel::shownCount() const {
    if (showingAll_ || items_.size() <= shownAtFirst) return items_.size();
    return shownAtFirst;
}

std::optional<std::string> ListModel::moreLine() const {
    const std::size_t shown = shownCount();
    if (shown == items_.size()) return std::nullopt;
    std::int64_t rest = 0;
    // With 10 rows and 7 shown, this sums rows 7 to 9 and the line says 3 more. Unmeasured rows
    // are counted in the number but add 0 to the size.
    for (std::size_t i = shown; i < items_.size(); ++i) rest += std::max<std::int64_t>(items_[i].size, 0);
    return L::format("and {n} more, {size}", "و{n} أخرى، {size}",
                     {{"n", amount(items_.size() - shown)}, {"size", L::word(Bytes::text(rest))}});
}

Split split(const std::vector<Clutter>& offered, const std::vector<Cleaner::Usage>& usage) {
    Split out;
    std::set<std::string> keptPaths;
    // Usage is looked up once per offered folder here, and the second pass only consults the
    // recorded paths. Both passes follow the offered order, so each output list keeps it.
    for (const auto& c : offered) {
        if (auto program = Cleaner::usedBy(c.url, usage)) {
            out.kept.push_back({c, *program});
            keptPaths.insert(c.url);
        }
    }
    for (const auto& c : offered)
        if (!keptPaths.count(c.url)) out.movable.push_back(c);
    return out;
}

std::vector<Clutter> rowOrder(std::vector<Clutter> movable) {
    // Sizes 5, -1, 9, 5 become 9, 5, 5, -1, and the stable sort leaves the two fives in their
    // incoming order.
    std::stable_sort(movable.begin(), movable.end(), [](const Clutter& a, const Clutter& b) {
        // Unmeasured sizes are negative, so they sort after every measured one.
        return a.size > b.size;
    });
    return movable;
}

std::string keptWarning(const std::vector<Split::Kept>& kept) {
    std::string names;
    const std::string comma = L::t(", ", "، ");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) names += comma;
        names += L::format("{folder} ({program})", "{folder} ({program})",
                           {{"folder", L::name(kept[i].clutter.name())}, {"program", L::name(kept[i].program)}});
    }
    // The joined names have already been through L::name and L::format, so they go in as made text
    // and not as a new name.
    return L::format(kept.size() == 1 ? "Kept, because it's in use right now: {folders}."
                                      : "Kept, because they're in use right now: {folders}.",
                     "أُبقي عليها لأنها قيد الاستخدام الآن: {folders}.", {{"folders", made(names)}});
}

std::string itemDetail(const std::string& project, const std::string& reason) {
    // A part that stands alone is returned unchanged; the project is isolated only when a reason
    // follows it on the same line.
    if (project.empty()) return reason;
    if (reason.empty()) return project;
    return L::isolate(project) + L::separator() + reason;
}

std::string sizeText(std::int64_t size) {
    // Zero is a real measurement and is shown as a size.
    return size >= 0 ? Bytes::text(size) : L::t("Measuring…", "جارٍ القياس…");
}

std::string listTitle(std::int64_t tickedBytes, bool anyUnmeasured) {
    // The plus marks the total as a lower bound, since unmeasured folders were added as 0.
    return L::format("Free up {size}?", "أفرغ {size}؟", {{"size", L::word(Bytes::text(tickedBytes) + (anyUnmeasured ? "+" : ""))}});
}

std::string listDetail(std::size_t folders, bool vaultAvailable) {
    std::string text =
        folders == 1
            ? L::t("This folder is made again by their tools when you need them. They go to the Trash, and Undo puts them back while they're there.",
                   "هذا المجلد تعيد أدواته إنشاءه عند الحاجة. يذهب إلى سلة المهملات، ويعيده التراجع ما دام هناك.")
            : L::format("These {n} folders are made again by their tools when you need them. They go to the Trash, and Undo puts them back while they're there.",
                        "هذه المجلدات ({n}) تعيد أدواتها إنشاءها عند الحاجة. تذهب إلى سلة المهملات، ويعيدها التراجع ما دامت هناك.",
                        {{"n", amount(folders)}});
    // The added sentence begins with its own space in both languages, so it can be appended
    // directly.
    if (vaultAvailable)
        text += L::t(" Move to Vault keeps them safely off this computer instead.",
                     " أما «انقل إلى Vault» فيحفظها بأمان خارج هذا الحاسوب.");
    return text;
}

std::string tickedLine(int ticked, std::size_t rows) {
    return L::format("{ticked} of {rows} ticked", "{ticked} من {rows} محدد", {{"ticked", amount(ticked)}, {"rows", amount(rows)}});
}

std::string freedDetail(std::size_t entries) {
    // The English plural takes {n} while the Arabic sentence takes {folders}, so both values are
    // supplied whichever language is in use.
    return L::format(entries == 1 ? "1 folder is in the Trash. Each project shows the command that makes its folders again."
                                  : "{n} folders are in the Trash. Each project shows the command that makes its folders again.",
                     "{folders} في سلة المهملات. يعرض كل مشروع الأمر الذي يعيد إنشاء مجلداته.",
                     {{"n", amount(entries)}, {"folders", folders(entries)}});
}

std::string partlyDetail(std::size_t moved, std::size_t stayed, const std::string& reason) {
    return L::format("In the Trash now: {moved}. Still where they were: {stayed}. {reason}",
                     "في سلة المهملات الآن: {moved}. ما زال في مكانه: {stayed}. {reason}",
                     {{"moved", folders(moved)}, {"stayed", folders(stayed)}, {"reason", made(reason)}});
}

std::string projectTitle(const std::string& name) {
    return L::format("Free up {name}", "أفرغ {name}", {{"name", L::name(name)}});
}

}  // namespace FreeUp
