/*
 * Checks the language setting and the login item, which is an autostart entry in the user's config
 * folder. The language functions are plain calculations tested by table. The login tests work on
 * real files in a temporary folder: setEnabled writes or removes the entry, isEnabled reports the
 * result, and read fetches the text for comparison.
 */
#include "app/shell/ThisComputer.h"

#include "language/L.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A stored value that isn't known, such as "fr", selects segment 0, the same as "auto".
TEST(LanguageChoice, SegmentsFollowTheStoredChoiceAndAnythingElseIsTheFirst) {
    EXPECT_EQ(shell::languageSegment("auto"), 0);
    EXPECT_EQ(shell::languageSegment("en"), 1);
    EXPECT_EQ(shell::languageSegment("ar"), 2);
    EXPECT_EQ(shell::languageSegment("fr"), 0);
    EXPECT_EQ(shell::languageSegment(""), 0);
}

TEST(LanguageChoice, AsksToReopenOnlyWhenTheRunningLanguageWouldChange) {
    struct Row {
        const char* name;
        const char* choice;
        bool showsArabic;
        std::vector<std::string> preferred;
        bool differs;
    };
    // A fixed choice is compared with the running language and the desktop's list plays no part.
    // With "auto" the list decides: "ar_EG" counts as Arabic despite its region, and an empty list
    // counts as English, so an app showing Arabic would then have to reopen.
    const Row rows[] = {
        {"English chosen in English", "en", false, {"en_GB"}, false},
        {"English chosen in Arabic", "en", true, {"ar"}, true},
        {"Arabic chosen in English", "ar", false, {"en_GB"}, true},
        {"Arabic chosen in Arabic", "ar", true, {}, false},
        {"the desktop's, Arabic, app in English", "auto", false, {"ar_EG", "en"}, true},
        {"the desktop's, English, app in English", "auto", false, {"en_US"}, false},
        {"the desktop's, English, app in Arabic", "auto", true, {"en_US"}, true},
        {"the desktop lists none, app in English", "auto", false, {}, false},
        {"the desktop lists none, app in Arabic", "auto", true, {}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shell::languageDiffers(row.choice, row.showsArabic, row.preferred), row.differs) << row.name;
}

// A file that can't be opened gives empty text, so a missing entry shows up as a failed search in
// the test.
std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoginItem, TurningOnWritesAnAutostartEntryAndOffRemovesIt) {
    testing_support::TempDir config;
    shell::LoginItem item(config.path(), "/opt/Ostrel Zoru/bin/ostrel-zoru");
    EXPECT_FALSE(item.isEnabled());
    // The autostart folder doesn't exist yet, so turning on has to create it as well as the entry.
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.path(), config.path() + "/autostart/ostrel-zoru.desktop");
    const std::string entry = read(item.path());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"/opt/Ostrel Zoru/bin/ostrel-zoru\"\n"), std::string::npos) << entry;
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false));  // already off
}

TEST(LoginItem, AFailedTurningOffIsToldInTheInterfaceLanguage) {
    // The words the app installs at start for the platform's file errors.
    platform::ScopedFileErrorWords words(L::fileError);
    testing_support::TempDir config("oz-shop 2-");
    // With a file in the folder's place, removal fails with ENOTDIR. A merely missing entry would
    // not do, since turning off what is already off succeeds.
    config.write("autostart", "a file where the folder belongs");
    shell::LoginItem item(config.path(), "/opt/Ostrel Zoru/bin/ostrel-zoru");
    struct Row {
        bool arabic;
        std::string expected;
    };
    // The Arabic sentence wraps the path in the Unicode isolate marks U+2068 and U+2069, which
    // keep a left-to-right path from being reordered inside right-to-left text.
    const Row rows[] = {
        {false, "Couldn't remove " + item.path() + ": a part of the path isn't a folder"},
        {true, "تعذّرت إزالة \u2068" + item.path() + "\u2069: جزء من المسار ليس مجلدًا"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(row.arabic);
        const auto turned = item.setEnabled(false);
        ASSERT_FALSE(turned);
        EXPECT_EQ(turned.error().message, row.expected);
        // The code is the same in both languages; only the message changes.
        EXPECT_EQ(turned.error().code, ENOTDIR);
    }
}

TEST(LoginItem, AProgramPathIsOneArgumentWhateverItHolds) {
    struct Row {
        const char* program;
        const char* exec;
    };
    // Two layers of escaping apply. Inside the quotes, a dollar sign, double quote, backtick or
    // backslash gets a backslash before it; then the desktop file's own string rule doubles each
    // backslash. So a dollar sign ends up behind two backslashes, and one backslash becomes four.
    // A percent sign is doubled instead, because "%u" would otherwise be read as a field code.
    const Row rows[] = {
        {"/home/sam/$HOME/zoru", "Exec=\"/home/sam/\\\\$HOME/zoru\""},
        {"/a\"b/zoru", "Exec=\"/a\\\\\"b/zoru\""},
        {"/a\\b/zoru", "Exec=\"/a\\\\\\\\b/zoru\""},
        {"/100%/zoru %u", "Exec=\"/100%%/zoru %%u\""},
        {"/a`b`/zoru", "Exec=\"/a\\\\`b\\\\`/zoru\""},
    };
    for (const Row& row : rows) {
        testing_support::TempDir config;
        shell::LoginItem item(config.path(), row.program);
        ASSERT_TRUE(item.setEnabled(true)) << row.program;
        // The search runs from "Exec=" to the line break, so anything left over after the closing
        // quote fails it.
        EXPECT_NE(read(item.path()).find(std::string(row.exec) + "\n"), std::string::npos)
            << row.program << "\n" << read(item.path());
    }
}

TEST(LoginItem, APathWithALineBreakOrAnUnwritableFolderIsRefused) {
    testing_support::TempDir config;
    // Written as it stands, this path would end its line early and put a second Exec key into the
    // entry.
    shell::LoginItem broken(config.path(), "/tmp/zoru\nExec=/bin/evil");
    EXPECT_FALSE(broken.setEnabled(true));
    EXPECT_FALSE(broken.isEnabled());
    // A file where the autostart folder should be.
    std::ofstream(config.path() + "/autostart") << "not a folder";
    // The temporary stream above closes at the end of its statement, so the file is in place by
    // now. It could be created only because the refused attempt before it left no autostart folder
    // behind.
    shell::LoginItem blocked(config.path(), "/usr/bin/ostrel-zoru");
    EXPECT_FALSE(blocked.setEnabled(true));
    EXPECT_FALSE(blocked.isEnabled());
}

}  // namespace
