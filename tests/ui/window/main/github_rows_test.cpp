// The list's GitHub rows in a real main window, in this process: the demo's
// sample repositories, and loads against the loopback GitHub emulator that
// are overtaken by a sign-out.

#include "ui/kit/Background.h"
#include "ui/window/GitHubFlow.h"
#include "ui/window/MainWindowController.h"

#include "app/shell/DemoProjects.h"
#include "git/GitHub.h"
#include "language/L.h"
#include "projects/GitCheck.h"
#include "testing/GitHubEmulator.h"
#include "testing/GitHubSignIn.h"
#include "testing/Records.h"
#include "testing/TempDir.h"
#include "ui/kit/OTMotion.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/Sidebar.h"
#include "ui/views/RowList.h"
#include "ui/views/TagFlow.h"
#include "ui/views/TopBar.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>

using nlohmann::json;
using namespace Qt::Literals::StringLiterals;

namespace {

// Splits at the first slash: "octo/alpha" gets the name "alpha". With no slash, npos + 1 wraps to
// 0 and the whole string becomes the name.
json entry(const std::string& fullName) {
    return {{"full_name", fullName}, {"name", fullName.substr(fullName.find('/') + 1)}, {"html_url", "https://github.com/" + fullName}};
}

// Runs the event loop in slices of up to 20 ms, since the window's timers and posted work only
// move on while this thread handles events. The condition is asked once more after the loop, so
// one that turns true in the last slice still counts; it must therefore bear being called
// repeatedly.
bool waitFor(const std::function<bool()>& done, int ms = 15'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Unlike waitFor, this runs the full time whatever happens. It serves checks that something does
// not change, where there is no condition to wait for.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Keeps the list's own order, so tests compare order as well as content. Keys are there before
// their row widgets are, so a test that needs a row waits on repoRows() as well.
std::vector<std::string> repoKeys(const MainWindowController& main) {
    std::vector<std::string> out;
    for (const auto& id : main.listedIDs())
        if (id.starts_with("github:")) out.push_back(id);
    return out;
}

// Member order matters here: the sign-in is built from the emulator's token, so the emulator has
// to be declared before it. The service override is an optional so that SetUp and TearDown decide
// when it applies, rather than construction and destruction.
class GitHubRows : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    testing_support::GitHubEmulator github;
    std::shared_ptr<platform::SecretStore> secrets = testing_support::gitHubSignIn(github.token(), "octo");
    // GitHub's addresses: the emulator's; the sign-in: `secrets`.
    std::optional<platform::ScopedServices> pointed;
    // The tests compare whole English sentences, so the language is pinned; the Arabic test lays
    // its own scope over this one.
    L::ScopedLanguageForTesting english{false};

    void SetUp() override {
        OTMotion::setStillForTesting(true);
        // Has to come before a test builds its controller, so that even the first load meets the
        // emulator and the sign-in held in memory.
        pointed.emplace(testing_support::keepingSecretsIn(github.pointedHere(), secrets));
        github.addInstallation(1, json::array({entry("octo/alpha"), entry("octo/beta"), entry("octo/here")}));
        // Three branches, of which "done" and "gone" are zero commits ahead of main. Those two are
        // the "2 branches to tidy" a row reports; main is what they are compared with.
        github.setRepo("octo/alpha", json::object(), json::array({{{"name", "main"}}, {{"name", "done"}}, {{"name", "gone"}}}));
        github.setAnswer("/repos/octo/alpha/compare/main...done", {{"ahead_by", 0}});
        github.setAnswer("/repos/octo/alpha/compare/main...gone", {{"ahead_by", 0}});
    }
    void TearDown() override {
        // Background work is finished while the override still stands; resetting it first would
        // let leftover work run against other services.
        Background::finishAll();
        pointed.reset();
        OTMotion::setStillForTesting(std::nullopt);
    }

    // A project on this computer cloned from octo/here, its remote in capitals.
    void cloneHere(MainWindowController& main) {
        Project p;
        p.url = home.path() + "/Developer/here";
        // The report is optional and starts empty, so it needs a value before its remote can be
        // set.
        p.git = GitReport{};
        p.git->remote = GitCheck::displayRemote("git@github.com:OCTO/Here.git");
        Scan::Outcome scanned;
        scanned.projects = {p};
        // Hands the window a finished scan directly, so no folder has to exist on disk at that
        // path.
        main.scan().load(std::move(scanned));
    }
};

TEST_F(GitHubRows, TheDemoShowsItsSampleRepositoriesWithoutAskingGitHub) {
    WindowSources sources = WindowSources::system(platform::inPlace());
    sources.gitHubRepos = DemoProjects::gitHubRepos(platform::Clock::now());
    MainWindowController main(std::move(sources));
    main.window()->resize(1320, 860);
    main.gitHub().load();
    EXPECT_EQ(repoKeys(main), (std::vector<std::string>{"github:northwind/legacy-billing", "github:northwind/marketing-site"}));
    // A sign-in is present, so the silence comes from the supplied repositories and not from being
    // signed out.
    EXPECT_TRUE(github.requests().empty());
    EXPECT_EQ(main.sidebar()->item(Sidebar::Section::github)->countText(), u"2"_s);
    ASSERT_TRUE(waitFor([&] { return main.repoRows().count("github:northwind/legacy-billing") == 1; }));
    const auto* old = main.repoRows().at("github:northwind/legacy-billing");
    EXPECT_EQ(old->accessibleName(), u"northwind/legacy-billing, on GitHub, not on this computer. 3 branches to tidy."_s);
    // Searching narrows the GitHub rows too.
    main.topBar()->searchField()->setText(u"market"_s);
    EXPECT_EQ(repoKeys(main), std::vector<std::string>{"github:northwind/marketing-site"});
}

TEST_F(GitHubRows, ALoadListsWhatIsNotHereWithItsDetails) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.window()->resize(1320, 860);
    cloneHere(main);
    main.gitHub().load();
    ASSERT_TRUE(waitFor([&] { return !repoKeys(main).empty(); }));
    // The emulator offers three repositories; octo/here drops out because the scan holds a clone
    // of it, matched despite the capitals and the SSH form of its remote.
    EXPECT_EQ(repoKeys(main), (std::vector<std::string>{"github:octo/alpha", "github:octo/beta"}));
    ASSERT_EQ(main.model().gitHubRepos().size(), 2u);
    // All three branches are kept, main included, while the row's text counts only the two to
    // tidy.
    EXPECT_EQ(main.model().gitHubRepos()[0].branches.size(), 3u);
    // The list makes its rows in idle moments after the keys are set.
    ASSERT_TRUE(waitFor([&] { return main.repoRows().count("github:octo/alpha") == 1; }));
    EXPECT_TRUE(main.repoRows().at("github:octo/alpha")->accessibleName().endsWith(u"2 branches to tidy."_s));
    EXPECT_EQ(main.sidebar()->item(Sidebar::Section::github)->countText(), u"2"_s);
}

TEST_F(GitHubRows, SigningOutWhileALoadWaitsEmptiesTheListForGood) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.window()->resize(1320, 860);
    main.gitHub().load();
    // All three appear, as no scan with a clone was loaded. The list must be filled first, or its
    // emptying would prove nothing.
    ASSERT_TRUE(waitFor([&] { return repoKeys(main).size() == 3; }));
    github.delayPath("/user/installations", std::chrono::milliseconds(800));
    main.gitHub().load();
    // Gives the load time to send its request, so the sign-out lands while the answer is held
    // back.
    settle(100);
    GitHub::Client(platform::inPlace()).disconnect();  // posts the change; the window loads again, signed out
    ASSERT_TRUE(waitFor([&] { return repoKeys(main).empty(); }, 3'000));
    // At least 1,600 ms have passed since the load began, twice the 800 ms delay.
    settle(1'500);  // the slow answer of the signed-in load arrives meanwhile
    EXPECT_TRUE(repoKeys(main).empty());
    EXPECT_TRUE(main.model().gitHubRepos().empty());
}

TEST_F(GitHubRows, ASecondLoadOvertakesASlowFirst) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.window()->resize(1320, 860);
    github.delayPath("/user/installations", std::chrono::milliseconds(600));
    main.gitHub().load();  // sees all three
    settle(100);
    // Lifted only after the first request had 100 ms to go out, so the second load can answer
    // while the first is still held.
    github.delayPath("/user/installations", std::chrono::milliseconds(0));
    cloneHere(main);
    main.gitHub().load();  // the newer scan: octo/here is cloned
    ASSERT_TRUE(waitFor([&] { return !repoKeys(main).empty(); }));
    // Outlasts the first load's 600 ms delay. If its late answer were applied, octo/here would
    // come back as a third row.
    settle(1'000);
    EXPECT_EQ(repoKeys(main), (std::vector<std::string>{"github:octo/alpha", "github:octo/beta"}));
}

TEST_F(GitHubRows, NotConnectedAndNothingShownNothingChanges) {
    (void)secrets->remove(GitHub::service(), "token");
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.gitHub().load();
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a stray
    // request time to show up.
    settle(300);
    EXPECT_TRUE(repoKeys(main).empty());
    EXPECT_TRUE(github.requests().empty());
}

TEST_F(GitHubRows, TheChosenDialogOffersTheGitHubPlaceWhenSomeAreNotHere) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.window()->resize(1320, 860);
    main.showWindow();
    std::vector<GitHub::Repo> chosen;
    for (int i = 1; i <= 10; ++i) chosen.push_back(testing_support::gitHubRepo("octo/r" + std::to_string(i), "r" + std::to_string(i)));
    // With 2 as the second argument the dialog offers "Show them"; the call with 0 further down
    // leaves "Done" alone.
    main.gitHub().showChosen(chosen, 2);
    ASSERT_TRUE(main.dialogs().modal());
    auto* title = main.dialogs().modal()->findChild<QLabel*>(Dialog::titleID);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), u"10 repositories connected"_s);
    auto* flow = main.dialogs().modal()->findChild<TagFlow*>();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->pills().size(), 9u);  // eight names and "+2"
    std::vector<QString> buttons;
    for (auto* b : main.dialogs().modal()->findChildren<OTButton*>()) buttons.push_back(b->text());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), u"Show them"_s), buttons.end());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), u"Done"_s), buttons.end());
    // The primary button is "Show them": pressing it closes the dialog and moves the window to the
    // GitHub section.
    main.dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return !main.dialogs().modal(); }, 3'000));
    EXPECT_EQ(main.model().section(), Sidebar::Section::github);

    main.gitHub().showChosen({chosen[0]}, 0);
    ASSERT_TRUE(main.dialogs().modal());
    std::vector<QString> only;
    for (auto* b : main.dialogs().modal()->findChildren<OTButton*>()) only.push_back(b->text());
    // Compares the whole list, so any further button would fail, not just "Show them".
    EXPECT_EQ(only, std::vector<QString>{u"Done"_s});
}

}  // namespace

// Arabic sub-lines wrap at the width a row is made at, before the list gives
// it its own: a row must still be exactly as tall as the list counts it, or
// it covers the next one.
TEST_F(GitHubRows, ArabicRowsAreAsTallAsTheListPlacesThem) {
    L::ScopedLanguageForTesting arabic{true};
    QApplication::setLayoutDirection(Qt::RightToLeft);
    WindowSources sources = WindowSources::system(platform::inPlace());
    sources.gitHubRepos = DemoProjects::gitHubRepos(platform::Clock::now());
    MainWindowController main(std::move(sources));
    main.window()->resize(1320, 860);
    main.window()->show();
    main.gitHub().load();
    main.sidebar()->select(Sidebar::Section::github);
    ASSERT_TRUE(waitFor([&] { return main.repoRows().size() == 2; }));
    std::vector<std::pair<int, int>> spans;
    for (const auto& [key, row] : main.repoRows()) {
        SCOPED_TRACE(key);
        const auto [top, height] = main.rowList()->span(key);
        // The widget's real height against the height the list reserved for the same key.
        EXPECT_EQ(row->height(), height);
        spans.emplace_back(row->y(), row->height());
    }
    // Sorted by top edge, because the map's key order need not be the order on screen. The wait
    // above guarantees exactly two entries.
    std::sort(spans.begin(), spans.end());
    // Touching is allowed: a row at 0 that is 80 tall may be followed by one at 80, but not at 79.
    EXPECT_LE(spans[0].first + spans[0].second, spans[1].first);
    // The layout direction belongs to the whole application and has no scope object here, so it is
    // put back by hand for the tests that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
