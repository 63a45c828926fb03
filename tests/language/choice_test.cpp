/*
 * Follows the language choice from where it is stored to what the app shows. The choice lives
 * under "language" in a suite shared between apps; setChoice writes it there, turns it into the
 * app's own AppleLanguages list and announces it, while applyAtLaunch carries a stored choice into
 * that list and tells whether the running process shows the other language. A process settles its
 * language once, so most tests force it with a scoped object, and one starts a new process to see
 * the real thing. The rest cover text direction, the environment as a fallback, and the real
 * session bus.
 */
#include "language/L.h"
#include "language/OTLanguage.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace {

using nlohmann::json;
using OTLanguage::Choice;

struct Posted {
    std::string name, object;
};

// Private shared suite and own domain in a temporary folder, and a recorder of
// the distributed notifications, for each test.
class LanguageStores : public ::testing::Test {
protected:
    // Stands first because both stores keep their files in it: it is made before them and removed
    // after them.
    testing_support::TempDir dir;
    platform::Defaults sharedSuite{"com.ostrel.shared", dir.path()};
    platform::Defaults ownDomain{"com.ostrel.zoru", dir.path()};
    // Holds a pointer to the suite declared above, so the suite has to be built earlier and
    // outlive it.
    const OTLanguage::Stores stores{&sharedSuite, ownDomain};
    const OTLanguage::Stores withoutSuite{nullptr, ownDomain};  // the suite cannot be opened
    std::vector<Posted> posted;
    // Passed to setChoice in place of the real bus, so a test can check the order and content of
    // the announcements.
    const OTLanguage::Poster record = [this](const std::string& name, const std::string& object) {
        posted.push_back({name, object});
    };
};

std::optional<std::vector<std::string>> storedLanguages(const platform::Defaults& d) {
    return d.stringArray("AppleLanguages");
}

TEST_F(LanguageStores, ReadingTheStoredChoice) {
    EXPECT_EQ(OTLanguage::choice(stores), Choice::auto_);  // nothing stored
    // Only the exact lower-case words count. Another language, "EN" or a value that isn't text
    // reads as automatic instead of failing.
    const std::pair<json, Choice> cases[] = {
        {"en", Choice::en}, {"ar", Choice::ar}, {"auto", Choice::auto_},
        {"fr", Choice::auto_}, {"EN", Choice::auto_}, {5, Choice::auto_},
    };
    for (const auto& [stored, expected] : cases) {
        sharedSuite.set("language", stored);
        EXPECT_EQ(OTLanguage::choice(stores), expected) << stored.dump();
    }
    sharedSuite.set("language", "ar");
    EXPECT_EQ(OTLanguage::rawValue(OTLanguage::choice(stores)), "ar");
}

TEST_F(LanguageStores, NoSharedSuiteReadsAsAutomatic) {
    ownDomain.set("language", "ar");  // the own domain is not where the choice lives
    EXPECT_EQ(OTLanguage::choice(withoutSuite), Choice::auto_);
}

TEST_F(LanguageStores, SettingStoresWritesTheLanguageListAndAnnounces) {
    // Takes the raw text through choiceFrom, so unknown words are tested on the same path as known
    // ones.
    auto choose = [this](const char* raw) { OTLanguage::setChoice(stores, OTLanguage::choiceFrom(raw), record); };
    choose("ar");
    EXPECT_EQ(sharedSuite.string("language"), "ar");
    EXPECT_EQ(storedLanguages(ownDomain), std::vector<std::string>{"ar"});
    choose("en");
    EXPECT_EQ(sharedSuite.string("language"), "en");
    EXPECT_EQ(storedLanguages(ownDomain), std::vector<std::string>{"en"});
    choose("auto");
    EXPECT_EQ(sharedSuite.string("language"), "auto");
    // Automatic removes the list instead of storing "auto" in it, which leaves the language to the
    // desktop.
    EXPECT_FALSE(ownDomain.object("AppleLanguages").has_value());
    choose("klingon");  // any other text is automatic
    EXPECT_EQ(sharedSuite.string("language"), "auto");

    // Four calls give four announcements: "klingon" stores "auto" over "auto" and is still
    // announced. The assertion also keeps the loop below inside its four expected values.
    ASSERT_EQ(posted.size(), 4u);
    const char* objects[] = {"ar", "en", "auto", "auto"};
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].name, "com.ostrel.languageChanged");
        EXPECT_EQ(posted[i].object, objects[i]);
    }
    // The stored choice is what the family's other apps read: it is on disk.
    platform::Defaults reread("com.ostrel.shared", dir.path());
    EXPECT_EQ(reread.string("language"), "auto");
}

TEST_F(LanguageStores, SettingWithoutSharedSuiteStillWritesAndAnnounces) {
    // With no suite the choice itself can't be kept, but the app's own list and the announcement
    // don't depend on it.
    OTLanguage::setChoice(withoutSuite, Choice::ar, record);
    EXPECT_EQ(storedLanguages(ownDomain), std::vector<std::string>{"ar"});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, "ar");
}

TEST_F(LanguageStores, SettingDoesNotChangeTheRunningLanguage) {
    L::ScopedLanguageForTesting english(false);
    // Just the stored values change; the process keeps its language, and applyAtLaunch reports the
    // difference at the next start.
    OTLanguage::setChoice(stores, Choice::ar, record);
    EXPECT_FALSE(L::isArabic());
}

TEST_F(LanguageStores, MigratesTheOldKeyAtLaunch) {
    L::ScopedLanguageForTesting arabic(true);
    ownDomain.set("appLanguage", "ar");
    // The old key's "ar" ends up in both stores, and since the process is already Arabic no
    // relaunch is asked for.
    EXPECT_FALSE(OTLanguage::applyAtLaunch(stores));
    EXPECT_EQ(sharedSuite.string("language"), "ar");
    EXPECT_EQ(storedLanguages(ownDomain), std::vector<std::string>{"ar"});
}

TEST_F(LanguageStores, MigrationKeepsAStoredChoiceAndSkipsUnknownValues) {
    L::ScopedLanguageForTesting english(false);
    // A choice already in the suite wins over the old key, so the "ar" below is ignored and the
    // list says "en".
    sharedSuite.set("language", "en");
    ownDomain.set("appLanguage", "ar");
    (void)OTLanguage::applyAtLaunch(stores);
    EXPECT_EQ(sharedSuite.string("language"), "en");
    EXPECT_EQ(storedLanguages(ownDomain), std::vector<std::string>{"en"});

    sharedSuite.remove("language");
    // Unknown old text is not copied, so the choice stays unset. It then reads as automatic, which
    // also clears the "en" list from the step before.
    ownDomain.set("appLanguage", "fr");
    (void)OTLanguage::applyAtLaunch(stores);
    EXPECT_FALSE(sharedSuite.object("language").has_value());
    EXPECT_FALSE(ownDomain.object("AppleLanguages").has_value());

    // A value that would migrate, so the suite can stay empty only because no old key name was
    // given.
    ownDomain.set("appLanguage", "ar");
    (void)OTLanguage::applyAtLaunch(stores, std::nullopt);  // no old key: no migration
    EXPECT_FALSE(sharedSuite.object("language").has_value());
}

TEST_F(LanguageStores, MigrationNeedsTheSharedSuite) {
    L::ScopedLanguageForTesting english(false);
    ownDomain.set("appLanguage", "ar");
    // A list is put there first, so that its removal can be seen. Without the suite the old "ar"
    // has nowhere to go and the choice reads as automatic.
    ownDomain.set("AppleLanguages", json::array({"ar"}));
    EXPECT_FALSE(OTLanguage::applyAtLaunch(withoutSuite));
    EXPECT_FALSE(ownDomain.object("AppleLanguages").has_value());  // automatic: the desktop decides
}

TEST_F(LanguageStores, LaunchTellsWhenTheProcessShowsTheOtherLanguage) {
    struct Case {
        bool arabic;
        const char* stored;
        bool relaunch;
    };
    // A relaunch is asked for when a stored language differs from the one shown. Automatic names
    // no language, so it doesn't ask in either case.
    const Case cases[] = {
        {true, "en", true},  {true, "ar", false},  {true, "auto", false},
        {false, "ar", true}, {false, "en", false}, {false, "auto", false},
    };
    for (const auto& c : cases) {
        L::ScopedLanguageForTesting language(c.arabic);
        sharedSuite.set("language", c.stored);
        EXPECT_EQ(OTLanguage::applyAtLaunch(stores), c.relaunch) << c.arabic << " " << c.stored;
    }
}

// A fresh process (no forced language): the choice was changed to Arabic in
// another app of the family while this app's list still said English.
int launchAfterAChoiceMadeElsewhere() {
    testing_support::TempDir dir;
    platform::Defaults sharedSuite("com.ostrel.shared", dir.path());
    platform::Defaults ownDomain("com.ostrel.zoru", dir.path());
    // Written before anything asks for the language, because the first question settles it for the
    // whole process.
    ownDomain.set("AppleLanguages", json::array({"en"}));
    sharedSuite.set("language", "ar");
    // applyAtLaunch has to settle the language before it rewrites the list. Done the other way
    // round, the process would read the new "ar", come up Arabic and see no need for a relaunch;
    // the check below would then return 1.
    bool relaunch = OTLanguage::applyAtLaunch(OTLanguage::Stores{&sharedSuite, ownDomain});
    if (L::isArabic()) return 1;  // came up in the list as it was at start
    if (!relaunch) return 2;
    if (storedLanguages(ownDomain) != std::vector<std::string>{"ar"}) return 3;  // ready for the next launch
    return 0;
}

TEST(LaunchLanguage, FixedFromTheListAsItStoodAtStart) {
    // The default style only forks, and the child would inherit a language that an earlier test
    // may have settled. This style runs the test program anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a new process: the language is not fixed yet
    // The function's result becomes the exit code, so a failure tells which of its three checks
    // went wrong. By then its temporary folder is already removed, and _Exit skips the remaining
    // exit handlers.
    EXPECT_EXIT(std::_Exit(launchAfterAChoiceMadeElsewhere()), ::testing::ExitedWithCode(0), "");
}

TEST_F(LanguageStores, MirrorsRightToLeftOnlyInArabic) {
    {
        L::ScopedLanguageForTesting english(false);
        OTLanguage::mirrorIfArabic(ownDomain);
        EXPECT_FALSE(ownDomain.object("AppleTextDirection").has_value());
    }
    L::ScopedLanguageForTesting arabic(true);
    OTLanguage::mirrorIfArabic(ownDomain);
    // object() sees values set for this run as well, while snapshot() shows what belongs in the
    // file.
    EXPECT_EQ(ownDomain.object("AppleTextDirection"), json(true));
    // Volatile: never written to the file.
    EXPECT_FALSE(ownDomain.snapshot().contains("AppleTextDirection"));
}

TEST_F(LanguageStores, PrepareLaunchSetsBothDirectionKeysInBothLanguages) {
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        L::prepareLaunch(stores, false);
        // Unlike mirrorIfArabic, which leaves English without a key, prepareLaunch writes false as
        // well. Going from false to true on the same store also shows that an earlier value is
        // replaced.
        EXPECT_EQ(ownDomain.object("AppleTextDirection"), json(arabic));
        EXPECT_EQ(ownDomain.object("NSForceRightToLeftWritingDirection"), json(arabic));
    }
}

TEST_F(LanguageStores, PrepareLaunchFollowsTheChoiceOnlyWhenAsked) {
    L::ScopedLanguageForTesting english(false);
    // The old key serves as a probe: it moves to the suite only if the second argument lets
    // prepareLaunch apply the choice.
    ownDomain.set("appLanguage", "ar");
    L::prepareLaunch(stores, false);
    EXPECT_FALSE(sharedSuite.object("language").has_value());
    L::prepareLaunch(stores, true);
    EXPECT_EQ(sharedSuite.string("language"), "ar");
    EXPECT_EQ(storedLanguages(ownDomain), std::vector<std::string>{"ar"});
}

TEST(LanguageChoice, CasesTitlesAndLanguageLists) {
    ASSERT_EQ(OTLanguage::allCases(), (std::vector<Choice>{Choice::auto_, Choice::en, Choice::ar}));
    EXPECT_EQ(OTLanguage::rawValue(Choice::auto_), "auto");
    // No list at all, not an empty one: this is what makes setChoice remove the key.
    EXPECT_EQ(OTLanguage::appLanguages(Choice::auto_), std::nullopt);
    EXPECT_EQ(OTLanguage::appLanguages(Choice::ar), std::vector<std::string>{"ar"});
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(OTLanguage::title(Choice::auto_), "Same as the system");
        // Each language is titled in its own script whatever the current one is; only the
        // automatic entry is translated.
        EXPECT_EQ(OTLanguage::title(Choice::ar), "العربية");
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(OTLanguage::title(Choice::en), "English");
    EXPECT_NE(OTLanguage::title(Choice::auto_), "Same as the system");  // from the Arabic table
}

std::function<const char*(const char*)> environment(std::map<std::string, std::string> values) {
    // The lookup hands out pointers into this map. Sharing it lets copies of the function use the
    // same strings, which stay valid while one copy lives.
    auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(values));
    return [shared](const char* name) -> const char* {
        auto found = shared->find(name);
        // An unset variable gives null, as getenv does, so it can be told apart from one set to
        // empty text.
        return found == shared->end() ? nullptr : found->second.c_str();
    };
}

TEST(PreferredLocalizations, OwnListThenTheEnvironmentInOrder) {
    using List = std::vector<std::string>;
    struct Case {
        std::optional<List> appLanguages;
        std::map<std::string, std::string> env;
        List expected;
        bool arabic;
    };
    // The first source with something in it supplies the whole list: the app's own list, then
    // LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Empty ones are passed over: "::" splits into
    // nothing, so LC_ALL is used. Sources aren't joined: "fr:ar" with LANG en_US gives fr and ar,
    // and Arabic wins because French isn't one of the app's languages.
    const Case cases[] = {
        {List{"ar"}, {{"LANG", "en_GB.UTF-8"}}, {"ar"}, true},
        {List{"en"}, {{"LANGUAGE", "ar"}}, {"en"}, false},
        {List{}, {{"LANG", "ar_EG.UTF-8"}}, {"ar_EG.UTF-8"}, true},
        {std::nullopt, {{"LANGUAGE", "ar:en"}, {"LANG", "en_US.UTF-8"}}, {"ar", "en"}, true},
        {std::nullopt, {{"LANGUAGE", "::"}, {"LC_ALL", "ar_SA.UTF-8"}}, {"ar_SA.UTF-8"}, true},
        {std::nullopt, {{"LC_ALL", ""}, {"LC_MESSAGES", "ar_MA"}, {"LANG", "en_US"}}, {"ar_MA"}, true},
        {std::nullopt, {{"LC_MESSAGES", "en_US"}, {"LANG", "ar_MA"}}, {"en_US"}, false},
        {std::nullopt, {{"LANG", "C.UTF-8"}}, {"C.UTF-8"}, false},
        {std::nullopt, {{"LANG", "arn_CL.UTF-8"}}, {"arn_CL.UTF-8"}, false},  // Mapuche, not Arabic
        {std::nullopt, {}, {}, false},
        // The first language the app speaks decides, not the first listed.
        {std::nullopt, {{"LANGUAGE", "fr:ar"}, {"LANG", "en_US.UTF-8"}}, {"fr", "ar"}, true},
        {std::nullopt, {{"LANGUAGE", "de_DE:en:ar"}}, {"de_DE", "en", "ar"}, false},
        {List{"fr-FR", "ar-EG"}, {}, {"fr-FR", "ar-EG"}, true},
        {std::nullopt, {{"LANGUAGE", "fr:arn"}}, {"fr", "arn"}, false},
    };
    for (const auto& c : cases) {
        auto list = OTLanguage::preferredLocalizations(c.appLanguages, environment(c.env));
        EXPECT_EQ(list, c.expected);
        // The language part is compared whole, so "ar_EG.UTF-8" and "ar-EG" are Arabic while "arn"
        // is not.
        EXPECT_EQ(OTLanguage::isArabicLocalization(list), c.arabic);
    }
}

TEST(LanguageNotification, ReachesTheSessionBus) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    testing_support::TempDir dir;
    platform::Defaults sharedSuite("com.ostrel.shared", dir.path());
    platform::Defaults ownDomain("com.ostrel.zoru", dir.path());

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> objects;
    // Declared after the mutex, the condition and the list, so it ends before the things its
    // callback uses. It must also exist before the choice is set, or the announcement would go by
    // unheard.
    platform::distributed::Subscription subscription("com.ostrel.languageChanged", [&](const std::string& object) {
        std::lock_guard lock(mutex);
        objects.push_back(object);
        arrived.notify_all();
    });
    if (!subscription.active()) GTEST_SKIP() << "session bus not reachable";
    // No poster is given, so this announcement takes the default way out, over the bus.
    OTLanguage::setChoice(OTLanguage::Stores{&sharedSuite, ownDomain}, Choice::ar);
    // Taken after setChoice, so the callback isn't held up meanwhile. An announcement that is
    // already in isn't missed, since wait_for tests the list before it sleeps.
    std::unique_lock lock(mutex);
    // Other programs on the bus may announce too; this change must be among what arrives.
    EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return std::find(objects.begin(), objects.end(), "ar") != objects.end(); }));
}

}  // namespace
