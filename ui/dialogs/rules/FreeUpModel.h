#pragma once
// What the free-up dialog decides without widgets: which offered folders a
// program keeps, the order of the rows, the ticked set with its count and
// bytes, the rows shown before "Show all" and the line that counts the rest.

#include "cleanup/Cleaner.h"
#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace FreeUp {

// One row of the list. `size` negative: not measured yet (counts as 0).
struct Item {
    std::string id;  // the folder's path
    std::string name;
    std::string detail;
    std::int64_t size = -1;
    std::string sizeText;
    bool operator==(const Item&) const = default;
};

// The rows the list starts with and the ticks the user changes.
class ListModel {
public:
    static constexpr std::size_t shownAtFirst = 7;
    static constexpr std::size_t scrollsAbove = 9;  // all shown: more rows than this scroll

    explicit ListModel(std::vector<Item> items);

    const std::vector<Item>& items() const { return items_; }
    const std::set<std::string>& ticked() const { return ticked_; }
    void setTicked(std::set<std::string> ticked) { ticked_ = std::move(ticked); }
    void tick(const std::string& id, bool on);
    std::int64_t tickedBytes() const;
    int tickedCount() const { return static_cast<int>(ticked_.size()); }
    // The ticked items, in row order.
    std::vector<Item> tickedItems() const;

    void showAll() { showingAll_ = true; }
    // The rows on screen now.
    std::size_t shownCount() const;
    // "and <n> more, <size>" for the rows left out; nothing when none is.
    std::optional<std::string> moreLine() const;
    bool scrolls() const { return showingAll_ && items_.size() > scrollsAbove; }

private:
    std::vector<Item> items_;
    std::set<std::string> ticked_;
    bool showingAll_ = false;
};

// The offered folders split by whether a program holds them.
struct Split {
    struct Kept {
        Clutter clutter;
        std::string program;
    };
    std::vector<Kept> kept;        // in the caller's order
    std::vector<Clutter> movable;  // in the caller's order
};
Split split(const std::vector<Clutter>& offered, const std::vector<Cleaner::Usage>& usage);

// Largest first; equal sizes keep the caller's order; unmeasured last.
std::vector<Clutter> rowOrder(std::vector<Clutter> movable);

// ---- texts, in the interface language ----
// "Kept, because it's/they're in use right now: a (prog), b (prog)."
std::string keptWarning(const std::vector<Split::Kept>& kept);
// "<project> · <reason>", leaving out an empty part.
std::string itemDetail(const std::string& project, const std::string& reason);
std::string sizeText(std::int64_t size);
// The list dialog's heading.
std::string listTitle(std::int64_t tickedBytes, bool anyUnmeasured);
std::string listDetail(std::size_t folders, bool vaultAvailable);
// "<ticked> of <rows> ticked".
std::string tickedLine(int ticked, std::size_t rows);
// The result dialog's detail for a batch of `entries` folders.
std::string freedDetail(std::size_t entries);
// A move that stopped part-way: what went and what stayed, then the reason.
std::string partlyDetail(std::size_t moved, std::size_t stayed, const std::string& reason);
// "Free up <name>".
std::string projectTitle(const std::string& name);

}  // namespace FreeUp
