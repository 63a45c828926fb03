#pragma once
// The main menu as data: four menus (the app menu, File, Edit, Window), each
// item with its title in the running language, its shortcut and the action it
// stands for. The widgets make a menu bar from it; tests read it directly.
// Titles are chosen once, when the menu is made; a language change shows at
// the next launch.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class MenuAction {
    about, checkForUpdates, settings, signInOrOut, contact, hide, quit,
    addFolder, rescan, freeUp, backUp, closeWindow,
    undo, cut, copy, paste, selectAll, find,
    minimize, zoom,
};

// Who carries an action out: the app itself, the focused text field (cut,
// copy, paste, select all) or the active window (close, minimise, zoom).
enum class MenuTarget { app, focus, window };

struct MenuEntry {
    bool separator = false;
    std::string title;
    // The shortcut's one character, taken with Ctrl (the desktop's Command):
    // ',' 'o' … and '\b' for Ctrl+Backspace; 0 for none.
    char key = 0;
    MenuAction action = MenuAction::about;
    MenuTarget target = MenuTarget::app;
};

struct Menu {
    std::string title;
    std::vector<MenuEntry> entries;
};

// `updateTitle`: the update item's own title when update checks exist in this
// build; without it the app menu has no update item.
std::vector<Menu> mainMenu(std::string_view appName, const std::optional<std::string>& updateTitle);

// The account item's title, which follows sign-in each time the menu opens.
std::string signInOrOutTitle(bool signedIn);

// Where Undo goes: the focused text's own undo while it is editable and has
// something to undo, else the last clean-up.
enum class UndoRoute { text, lastCleanUp };
UndoRoute undoRoute(bool focusIsEditableText, bool textCanUndo);

}  // namespace shell
