/*
 * Describes the main menu as data: titles in the current language, a key, an action and the target
 * that should carry it out. `mainMenu` puts the four menus together in their order on the bar and
 * keeps nothing, so a change of language or update title needs a new call. Two helpers answer what
 * depends on the moment: the account entry's title and where an undo goes.
 */
#include "app/shell/MenuModel.h"

#include "language/L.h"

namespace shell {

namespace {

// The target defaults to the app; entries for the window or the focused field name theirs. A key
// of 0 stands for no shortcut.
MenuEntry item(std::string title, char key, MenuAction action, MenuTarget target = MenuTarget::app) {
    return MenuEntry{false, std::move(title), key, action, target};
}
// Carries `about` only to fill the action field, so code walking the entries must check for a
// separator before it looks at the action.
MenuEntry separator() { return MenuEntry{true, {}, 0, MenuAction::about, MenuTarget::app}; }

Menu appMenu(std::string_view appName, const std::optional<std::string>& updateTitle) {
    std::string name(appName);
    Menu menu{name, {}};
    auto& e = menu.entries;
    e.push_back(item(L::format("About {app}", "حول {app}", {{"app", L::name(name)}}), 0, MenuAction::about));
    // With no title the entry is left out, not shown disabled, so positions in this menu are not
    // fixed.
    if (updateTitle) e.push_back(item(*updateTitle, 0, MenuAction::checkForUpdates));
    e.push_back(separator());
    e.push_back(item(L::t("Settings…", "الإعدادات…"), ',', MenuAction::settings));
    // Built with the signed-out words, since no account state comes in here;
    // `signInOrOutTitle(true)` gives the other title.
    e.push_back(item(signInOrOutTitle(false), 0, MenuAction::signInOrOut));
    e.push_back(separator());
    e.push_back(item(L::t("Contact Us…", "تواصل معنا…"), 0, MenuAction::contact));
    e.push_back(separator());
    e.push_back(item(L::format("Hide {app}", "أخفِ {app}", {{"app", L::name(name)}}), 'h', MenuAction::hide));
    e.push_back(item(L::format("Quit {app}", "أنهِ {app}", {{"app", L::name(name)}}), 'q', MenuAction::quit));
    return menu;
}

Menu fileMenu() {
    return Menu{L::t("File", "ملف"),
                {item(L::t("Add Folder…", "أضف مجلدًا…"), 'o', MenuAction::addFolder),
                 item(L::t("Scan Again", "افحص مجددًا"), 'r', MenuAction::rescan),
                 separator(),
                 item(L::t("Free Up Space…", "أفرغ مساحة…"), '\b', MenuAction::freeUp),
                 item(L::t("Back Up Git History…", "انسخ سجل Git احتياطيًا…"), 'b', MenuAction::backUp),
                 separator(),
                 item(L::t("Close Window", "أغلق النافذة"), 'w', MenuAction::closeWindow, MenuTarget::window)}};
}

// Cut, Copy, Paste and Select All go to whatever has the focus. Undo goes to the app, because it
// can mean text or the last clean-up, which `undoRoute` tells apart.
Menu editMenu() {
    return Menu{L::t("Edit", "تحرير"),
                {item(L::t("Undo Last Change", "تراجع عن آخر تغيير"), 'z', MenuAction::undo),
                 separator(),
                 item(L::t("Cut", "قص"), 'x', MenuAction::cut, MenuTarget::focus),
                 item(L::t("Copy", "انسخ"), 'c', MenuAction::copy, MenuTarget::focus),
                 item(L::t("Paste", "ألصق"), 'v', MenuAction::paste, MenuTarget::focus),
                 item(L::t("Select All", "حدد الكل"), 'a', MenuAction::selectAll, MenuTarget::focus),
                 separator(),
                 item(L::t("Find", "ابحث"), 'f', MenuAction::find)}};
}

Menu windowMenu() {
    return Menu{L::t("Window", "نافذة"),
                {item(L::t("Minimize", "صغّر"), 'm', MenuAction::minimize, MenuTarget::window),
                 item(L::t("Zoom", "كبّر"), 0, MenuAction::zoom, MenuTarget::window)}};
}

}  // namespace

std::vector<Menu> mainMenu(std::string_view appName, const std::optional<std::string>& updateTitle) {
    return {appMenu(appName, updateTitle), fileMenu(), editMenu(), windowMenu()};
}

std::string signInOrOutTitle(bool signedIn) {
    return signedIn ? L::t("Sign Out", "سجّل الخروج")
                    : L::t("Sign in with Ostrel…", "سجّل الدخول عبر Ostrel…");
}

// Text wins only when both hold. With the focus in an editable field that has nothing to undo, the
// last clean-up is undone instead.
UndoRoute undoRoute(bool focusIsEditableText, bool textCanUndo) {
    return focusIsEditableText && textCanUndo ? UndoRoute::text : UndoRoute::lastCleanUp;
}

}  // namespace shell
