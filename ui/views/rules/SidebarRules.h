#pragma once
// The sidebar's places and the rules of what it shows, apart from the widget.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sidebar {

// In this order; the raw values are the order.
enum class Section { overview, spaceToFree, notPushed, notBackedUp, spareCopies, duplicates, untouched, github, storage, trash };

const std::vector<Section>& allSections();
std::optional<Section> fromRaw(int raw);
std::string title(Section s);
std::string symbol(Section s);
bool hidesWhenEmpty(Section s);  // spare copies, on GitHub, moved to Trash
bool isPlace(Section s);         // storage and trash open a page, not a list

// The count a row shows: none for storage whatever the map says, else the map's.
std::optional<int> shownCount(Section s, const std::map<Section, int>& counts);
// A row that hides when empty is hidden while its count is missing or 0 and
// it is not selected; the other rows never hide.
bool rowHidden(Section s, const std::map<Section, int>& counts, bool selected);
// "title" or "title, <n>" (Arabic comma in Arabic, with the language's digits).
std::string accessibility(const std::string& title, std::optional<int> count);

using Folders = std::vector<std::pair<std::string, int>>;
// Whether new folders only change counts (same paths in the same order), so
// the existing folder rows are kept and only relabelled.
bool onlyCountsChange(const std::vector<std::string>& shownOrder, const Folders& folders);

}  // namespace Sidebar
