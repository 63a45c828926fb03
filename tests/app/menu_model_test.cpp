/*
 * Checks the menu bar that the shell builds from an app name and an optional extra title, along
 * with the account item's wording and the route an undo takes. Each menu is flattened to a list of
 * strings, so a single comparison covers wording, order and separators together. Scoped language
 * objects set the language before titles are asked for, and they must stay alive until the
 * comparison is done.
 */
#include "app/shell/MenuModel.h"

#include "language/L.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A title goes in brackets and a separator becomes "-", so menu borders stay visible in the flat
// list: the Window menu gives "[Window]", "Minimize", "Zoom".
std::vector<std::string> titles(const std::vector<shell::Menu>& menus) {
    std::vector<std::string> out;
    for (const auto& menu : menus) {
        out.push_back("[" + menu.title + "]");
        // The app's name keeps its own direction in Arabic; the marks are invisible.
        for (const auto& entry : menu.entries) out.push_back(entry.separator ? "-" : L::plain(entry.title));
    }
    return out;
}

TEST(MenuModel, TitlesInEnglish) {
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(titles(shell::mainMenu("Ostrel Zoru", std::nullopt)),
              (std::vector<std::string>{
                  "[Ostrel Zoru]", "About Ostrel Zoru", "-", "Settings…", "Sign in with Ostrel…", "-",
                  "Contact Us…", "-", "Hide Ostrel Zoru", "Quit Ostrel Zoru",
                  "[File]", "Add Folder…", "Scan Again", "-", "Free Up Space…", "Back Up Git History…", "-",
                  "Close Window",
                  "[Edit]", "Undo Last Change", "-", "Cut", "Copy", "Paste", "Select All", "-", "Find",
                  "[Window]", "Minimize", "Zoom"}));
}

TEST(MenuModel, TitlesInArabicKeepTheAppName) {
    L::ScopedLanguageForTesting arabic(true);
    // The optional second title adds an entry straight after the About item; with nullopt, as in
    // the English test, a separator follows About instead.
    EXPECT_EQ(titles(shell::mainMenu("Ostrel Zoru", std::string("Check"))),
              (std::vector<std::string>{
                  "[Ostrel Zoru]", "حول Ostrel Zoru", "Check", "-", "الإعدادات…", "سجّل الدخول عبر Ostrel…", "-",
                  "تواصل معنا…", "-", "أخفِ Ostrel Zoru", "أنهِ Ostrel Zoru",
                  "[ملف]", "أضف مجلدًا…", "افحص مجددًا", "-", "أفرغ مساحة…", "انسخ سجل Git احتياطيًا…", "-",
                  "أغلق النافذة",
                  "[تحرير]", "تراجع عن آخر تغيير", "-", "قص", "انسخ", "ألصق", "حدد الكل", "-", "ابحث",
                  "[نافذة]", "صغّر", "كبّر"}));
}

TEST(MenuModel, EachShortcutIsOneKeyForOneAction) {
    using A = shell::MenuAction;
    const std::map<char, A> expected = {
        {',', A::settings}, {'h', A::hide},     {'q', A::quit},      {'o', A::addFolder},
        {'r', A::rescan},   {'\b', A::freeUp},  {'b', A::backUp},    {'w', A::closeWindow},
        {'z', A::undo},     {'x', A::cut},      {'c', A::copy},      {'v', A::paste},
        {'a', A::selectAll}, {'f', A::find},    {'m', A::minimize},
    };
    std::map<char, A> found;
    for (const auto& menu : shell::mainMenu("Ostrel Zoru", std::nullopt))
        for (const auto& entry : menu.entries)
            if (entry.key) {
                // emplace keeps the first entry and returns false for a repeated key. Without this
                // check a duplicate shortcut could stay hidden, as the map would still hold one
                // action per key. Entries whose key is zero have no shortcut and are skipped.
                EXPECT_TRUE(found.emplace(entry.key, entry.action).second) << entry.title;
            }
    EXPECT_EQ(found, expected);
}

TEST(MenuModel, AccountItemFollowsSignIn) {
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(shell::signInOrOutTitle(true), "Sign Out");
    EXPECT_EQ(shell::signInOrOutTitle(false), "Sign in with Ostrel…");
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(shell::signInOrOutTitle(true), "سجّل الخروج");
}

// Only one of the four combinations reaches the text: both flags must be true. The other three
// fall back to the last clean-up.
TEST(MenuModel, UndoGoesToTheTextOnlyWhileItHasSomethingToUndo) {
    using R = shell::UndoRoute;
    EXPECT_EQ(shell::undoRoute(true, true), R::text);
    EXPECT_EQ(shell::undoRoute(true, false), R::lastCleanUp);
    EXPECT_EQ(shell::undoRoute(false, true), R::lastCleanUp);
    EXPECT_EQ(shell::undoRoute(false, false), R::lastCleanUp);
}

}  // namespace
