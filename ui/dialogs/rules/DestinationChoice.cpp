/*
 * Builds the ordered list of places to save in and picks the starting row, reaching the disk only
 * through the caller's isFolder.
 */
#include "ui/dialogs/rules/DestinationChoice.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace DestinationChoice {

Menu build(const std::vector<Destination>& extra, const std::vector<Destination>& usual,
           const std::optional<Remembered>& remembered, const std::function<bool(const std::string&)>& isFolder) {
    Menu menu;
    menu.places = extra;
    // Dereferences remembered, so call it only behind the check that remembered holds a value.
    const auto names = [&](const std::vector<Destination>& list) {
        return std::any_of(list.begin(), list.end(), [&](const Destination& d) { return d.folder == remembered->path; });
    };
    const bool listed = remembered && (names(extra) || names(usual));
    if (remembered && !listed && isFolder(remembered->path))
        menu.places.push_back(Destination::forFolder(remembered->path));
    menu.places.insert(menu.places.end(), usual.begin(), usual.end());
    // When the dialog brings places of its own, the first of them stays selected.
    if (!extra.empty() || !remembered || !remembered->fromThisMachine) return menu;
    for (std::size_t i = 0; i < menu.places.size(); ++i)
        if (menu.places[i].folder == remembered->path && isFolder(remembered->path)) {
            menu.selected = i;
            break;
        }
    return menu;
}

std::string thisMachine() {
    // One zeroed byte is held back, so a cut-off name still ends in a null.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace DestinationChoice
