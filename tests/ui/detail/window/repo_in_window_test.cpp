// A GitHub row selected in a real main window, its repositories read from
// the loopback GitHub emulator: the pane shows the repository's page, keeps
// it while the list is refilled, and goes away when the key names nothing.

#include "ui/kit/Background.h"
#include "ui/window/GitHubFlow.h"
#include "ui/window/MainWindowController.h"

#include "git/GitHub.h"
#include "language/L.h"
#include "testing/GitHubEmulator.h"
#include "testing/GitHubSignIn.h"
#include "testing/TempDir.h"
#include "ui/detail/DetailPanel.h"
#include "ui/kit/OTMotion.h"
#include "ui/views/TopBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

using nlohmann::json;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 15'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

json entry(const std::string& name) {
    return {{"full_name", "octo/" + name}, {"name", name}, {"html_url", "https://github.com/octo/" + name}};
}

class RepoInTheWindow : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    testing_support::GitHubEmulator github;
    // GitHub's addresses: the emulator's; signed in there.
    std::optional<platform::ScopedServices> pointed;
    L::ScopedLanguageForTesting english{false};

    void SetUp() override {
        OTMotion::setStillForTesting(true);
        pointed.emplace(testing_support::keepingSecretsIn(github.pointedHere(),
                                                          testing_support::gitHubSignIn(github.token(), "octo")));
        github.addInstallation(1, json::array({entry("alpha"), entry("beta")}));
        github.setRepo("octo/alpha", json::object(), json::array({{{"name", "main"}}, {{"name", "done"}}}));
        github.setAnswer("/repos/octo/alpha/compare/main...done", {{"ahead_by", 0}});
    }
    void TearDown() override {
        Background::finishAll();
        pointed.reset();
        OTMotion::setStillForTesting(std::nullopt);
    }
};

TEST_F(RepoInTheWindow, AGitHubKeyShowsTheRepositorysPage) {
    MainWindowController main(WindowSources::system(platform::inPlace()));
    main.window()->resize(1320, 860);
    main.window()->show();
    // A new window shows its scanning page over the pane until a scan ends.
    bool scanned = false;
    main.setOnScanned([&] { scanned = true; });
    main.scan().start();
    ASSERT_TRUE(waitFor([&] { return scanned; }));
    main.gitHub().load();
    ASSERT_TRUE(waitFor([&] { return main.model().gitHubRepos().size() == 2; }));
    DetailPanel* pane = main.detail();
    ASSERT_TRUE(pane);

    main.select("github:octo/alpha");
    ASSERT_TRUE(pane->repo());
    EXPECT_EQ(pane->repo()->fullName, "octo/alpha");
    EXPECT_EQ(pane->repo()->branches.size(), 2u);  // with the details the load read
    EXPECT_FALSE(pane->project());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_FALSE(pane->footerShown());

    // Typing in the search refills the list; the page stays as it is.
    const int builds = pane->builds();
    main.topBar()->searchField()->setText(QStringLiteral("alp"));
    QApplication::processEvents();
    EXPECT_EQ(pane->builds(), builds);
    ASSERT_TRUE(pane->repo());

    main.select("github:octo/beta");
    ASSERT_TRUE(pane->repo());
    EXPECT_EQ(pane->repo()->fullName, "octo/beta");

    // A key whose repository is not listed shows nothing; the pane stays,
    // empty, at its width.
    main.select("github:octo/gone");
    EXPECT_FALSE(pane->repo());
    EXPECT_FALSE(pane->project());
    main.select("github:octo/alpha");
    ASSERT_TRUE(pane->repo());
    EXPECT_EQ(pane->repo()->fullName, "octo/alpha");
    main.select(std::nullopt);
    EXPECT_FALSE(pane->repo());
    EXPECT_FALSE(pane->project());
}

}  // namespace
