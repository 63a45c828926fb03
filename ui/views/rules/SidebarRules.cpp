/*
 * Holds the sidebar's rules: which places there are, what each is called, which symbol and count
 * it carries, and when its row is hidden. Counts come in as a map from section to number, in which
 * a missing entry means no count and differs from 0. shownCount reads that map and rowHidden
 * builds on it, so a row's number and its visibility follow the same lookup.
 */
#include "ui/views/rules/SidebarRules.h"

#include "language/L.h"

namespace Sidebar {

// Built once on first use, so the returned reference stays valid. The order must match the enum's,
// because fromRaw uses a raw value as an index here.
const std::vector<Section>& allSections() {
    static const std::vector<Section> all{Section::overview, Section::spaceToFree, Section::notPushed, Section::notBackedUp,
                                          Section::spareCopies, Section::duplicates, Section::untouched, Section::github,
                                          Section::storage, Section::trash};
    return all;
}

std::optional<Section> fromRaw(int raw) {
    // The bound is the last index of allSections(), so a new section needs the enum, the list and
    // this number changed together. Rejecting the rest, such as -1 or 10, keeps the lookup inside
    // the vector.
    if (raw < 0 || raw > 9) return std::nullopt;
    return allSections()[static_cast<std::size_t>(raw)];
}

std::string title(Section s) {
    switch (s) {
        case Section::overview: return L::t("All projects", "كل المشاريع");
        case Section::spaceToFree: return L::t("Clutter", "الزوائد");
        case Section::notPushed: return L::t("Not pushed", "غير مرفوع");
        case Section::notBackedUp: return L::t("Not backed up", "بلا نسخة احتياطية");
        case Section::spareCopies: return L::t("Spare copies", "نسخ زائدة");
        case Section::duplicates: return L::t("Duplicates", "المكررات");
        case Section::untouched: return L::t("Untouched", "دون استخدام");
        case Section::github: return L::t("On GitHub", "على GitHub");
        case Section::storage: return L::t("Storage", "التخزين");
        case Section::trash: return L::t("Moved to Trash", "في سلة المهملات");
    }
    // Reached only by a value outside the enum, since every section returns from the switch.
    return {};
}

std::string symbol(Section s) {
    switch (s) {
        case Section::overview: return "square.stack.3d.up";
        case Section::spaceToFree: return "shippingbox";
        case Section::notPushed: return "icloud.and.arrow.up";
        case Section::notBackedUp: return "icloud.slash";
        case Section::spareCopies: return "square.on.square.dashed";
        case Section::duplicates: return "doc.on.doc";
        case Section::untouched: return "moon";
        case Section::github: return "globe";
        case Section::storage: return "externaldrive";
        case Section::trash: return "trash";
    }
    return {};
}

bool hidesWhenEmpty(Section s) { return s == Section::spareCopies || s == Section::github || s == Section::trash; }

bool isPlace(Section s) { return s == Section::storage || s == Section::trash; }

std::optional<int> shownCount(Section s, const std::map<Section, int>& counts) {
    if (s == Section::storage) return std::nullopt;
    const auto it = counts.find(s);
    if (it == counts.end()) return std::nullopt;
    return it->second;
}

// The selected row stays even at 0, so emptying the Trash page while it is open does not take its
// row away; once another row is selected, it hides.
bool rowHidden(Section s, const std::map<Section, int>& counts, bool selected) {
    if (!hidesWhenEmpty(s) || selected) return false;
    const auto n = shownCount(s, counts);
    return !n || *n == 0;
}

// Without a count the title is read alone, but a count of 0 is still spoken.
std::string accessibility(const std::string& title, std::optional<int> count) {
    if (!count) return title;
    return L::format("{title}, {count}", "{title}، {count}", {{"title", L::word(title)}, {"count", L::number(*count)}});
}

// Sizes are compared first, which keeps the indexing in range. The same paths in another order
// give false, since rows are matched by position; two empty lists give true.
bool onlyCountsChange(const std::vector<std::string>& shownOrder, const Folders& folders) {
    if (shownOrder.size() != folders.size()) return false;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (shownOrder[i] != folders[i].first) return false;
    }
    return true;
}

}  // namespace Sidebar
