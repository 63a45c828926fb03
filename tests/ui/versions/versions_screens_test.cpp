// The versions screens in the whole window, with the real built ostrel-git
// against the loopback vault (and the loopback GitHub for a move): each
// screen's main road and its failure, what the card offers, and that every
// answer and action stays with the project it was asked for.

#include "ui/kit/Background.h"
#include "ui/window/MainWindowController.h"
#include "ui/versions/VersionsFlow.h"
#include "tests/git/VersionsToolFixture.h"

#include "git/GitHub.h"
#include "language/L.h"
#include "testing/GitHttpBackend.h"
#include "testing/GitHubEmulator.h"
#include "testing/GitHubSignIn.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"
#include "testing/VaultGitService.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTField.h"
#include "ui/kit/OTMotion.h"
#include "ui/versions/Working.h"
#include "tests/ui/window/ReadingFaults.h"
#include "ui/views/Toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

class VersionsScreens : public versions_ui::VersionsTool {
protected:
    void SetUp() override {
        VersionsTool::SetUp();
        OTMotion::setStillForTesting(true);
        Toast::setOffScreen(false);
        ASSERT_TRUE(platform::files::makeFolders(temp / "scanned"));
        makeWindow();
    }
    // A window on the bundle in place now (its versions tool and GitHub
    // client are made from it), in place of the one shown.
    void makeWindow() {
        main.reset();
        Background::finishAll();
        WindowSources s = WindowSources::system(platform::inPlace());
        s.roots = [root = temp / "scanned"] { return std::vector<std::string>{root}; };
        s.derivedData = [d = temp / "derived"] { return d; };
        s.toolCaches = false;
        s.keepsRecords = false;
        s.openFiles = nullptr;
        s.docker = [](std::stop_token) { return std::optional<Docker::Leftovers>(); };
        main = std::make_unique<MainWindowController>(s);
        main->showWindow();
    }
    void TearDown() override {
        main.reset();
        Background::finishAll();
        OTMotion::setStillForTesting(std::nullopt);
        VersionsTool::TearDown();
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 60'000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 30);
        return done();
    }
    static void settle(int ms) { waitFor([] { return false; }, ms); }

    // A project of the folder `name` under the test's folder.
    Project project(const std::string& name, bool hasGit = false) const {
        Project p;
        p.url = temp / name;
        p.hasGit = hasGit;
        return p;
    }
    // A kept folder with one version per content of `file`, oldest first.
    Project kept(const std::string& name, const std::string& file, const std::vector<std::string>& contents) {
        Project p = project(name);
        EXPECT_TRUE(platform::files::makeFolders(p.url));
        EXPECT_TRUE(tool.start(p.url, name));
        for (const auto& c : contents) {
            temp.write(name + "/" + file, c);
            auto saved = tool.save(p.url, "put " + c);
            EXPECT_TRUE(saved) << saved.error().message;
        }
        return p;
    }

    // The texts of the dialog on screen, joined by " | ".
    std::string dialogText() const {
        QApplication::processEvents();
        Modal* modal = main->dialogs().modal();
        if (!modal) return "(no dialog)";
        QStringList texts;
        for (auto* label : modal->findChildren<QLabel*>())
            if (label->isVisibleTo(modal) && !label->text().isEmpty()) texts << label->text();
        return texts.join(u" | "_s).toStdString();
    }
    bool dialogSays(const std::string& text) const { return dialogText().find(text) != std::string::npos; }
    template <class T = QAbstractButton>
    T* dialogButton(const QString& name) const {
        Modal* modal = main->dialogs().modal();
        if (!modal) return nullptr;
        for (auto* b : modal->findChildren<T*>(name))
            if (b->isVisibleTo(modal)) return b;
        return nullptr;
    }
    WorkingView* working() const { return dialogButton<WorkingView>(u"versions.working"_s); }
    bool finished() const {
        auto* w = working();
        return w && w->tileShown() && !main->dialogs().modal()->isBusy();
    }
    std::unique_ptr<MainWindowController> main;
    L::ScopedLanguageForTesting en{false};
};

TEST_F(VersionsScreens, SavingAVersionShowsItAndTheToolKeepsIt) {
    const Project p = kept("site", "a.txt", {"one\n"});
    temp.write("site/a.txt", "two\n");
    main->versions().saveVersion(p);
    ASSERT_TRUE(dialogSays("Save a version of site")) << dialogText();
    auto* note = dialogButton<OTField>(u"versions.note"_s);
    ASSERT_NE(note, nullptr);
    note->setText(u"  Second   try \t"_s);
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    EXPECT_TRUE(dialogSays("Saved version ")) << dialogText();
    EXPECT_TRUE(dialogSays("Second   try · 1 changed, 0 added, 0 removed. It's in your Vault, sealed.")) << dialogText();
    EXPECT_NE(Toast::shownText().toStdString().find("It's in your Vault, sealed."), std::string::npos);
    // The message leaves with the panel that made it, not over the screens after.
    main->dialogs().modal()->closeModal();
    ASSERT_TRUE(waitFor([&] { return main->dialogs().modal() == nullptr; }));
    EXPECT_TRUE(waitFor([] { return Toast::shownText().isEmpty(); }, 500)) << Toast::shownText().toStdString();
    auto history = tool.history(p.url);
    ASSERT_TRUE(history);
    EXPECT_EQ("Second   try", history->front().message);
    // Saved from the Save dialog: History does not come back.
    settle(static_cast<int>(VersionsFlow::historyReturn * 1000) + 400);
    EXPECT_FALSE(dialogSays("History of site")) << dialogText();
}

// In Arabic a middle dot beside an Arabic-Indic digit reads as its zero
// ("· ١ متغيّر" as "١٠"): the parts are set apart with a bullet.
TEST_F(VersionsScreens, TheArabicSavedVersionKeepsItsCountsApart) {
    L::ScopedLanguageForTesting ar{true};
    const Project p = kept("site", "a.txt", {"one\n"});
    temp.write("site/a.txt", "two\n");
    main->versions().saveVersion(p);
    ASSERT_NE(dialogButton<OTField>(u"versions.note"_s), nullptr) << dialogText();
    dialogButton<OTField>(u"versions.note"_s)->setText(u"note"_s);
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    const std::string text = L::plain(dialogText());
    EXPECT_NE(text.find("note • ١ متغيّر"), std::string::npos) << text;
    EXPECT_EQ(text.find("·"), std::string::npos) << text;
}

TEST_F(VersionsScreens, ANoteOfOnlySpacesSavesWithTheDate) {
    const Project p = kept("site", "a.txt", {"one\n"});
    temp.write("site/a.txt", "two\n");
    main->versions().saveVersion(p);
    dialogButton<OTField>(u"versions.note"_s)->setText(u"   "_s);
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    auto history = tool.history(p.url);
    ASSERT_TRUE(history);
    EXPECT_EQ(0u, history->front().message.rfind("Saved ", 0)) << history->front().message;
    EXPECT_GT(history->front().message.size(), std::string("Saved ").size());
}

TEST_F(VersionsScreens, AFailedSaveSaysNothingChangedWithTheToolsSentence) {
    const Project p = kept("site", "a.txt", {"one\n"});
    // The tool cannot read its own state: it refuses before anything moves.
    temp.write("site/.ostrel/state.json", "{ not json");
    main->versions().saveVersion(p);
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return dialogSays("Nothing was changed"); })) << dialogText();
    EXPECT_NE(dialogText().find("Nothing was changed | "), std::string::npos) << dialogText();
    EXPECT_FALSE(main->dialogs().modal()->isBusy());
    EXPECT_EQ(dialogButton(u"versions.connect"_s), nullptr);
}

TEST_F(VersionsScreens, HistoryListsNewestFirstAndGoingBackComesBackToIt) {
    const Project p = kept("site", "a.txt", {"one\n", "two\n", "three\n"});
    temp.write("site/a.txt", "unsaved\n");
    main->versions().showHistory(p);
    ASSERT_TRUE(waitFor([&] { return dialogButton(u"versions.goBack"_s) != nullptr; })) << dialogText();
    const std::string text = dialogText();
    EXPECT_NE(text.find("put three"), std::string::npos) << text;
    EXPECT_LT(text.find("put three"), text.find("put one")) << text;
    EXPECT_NE(text.find("3 versions"), std::string::npos) << text;
    auto history = tool.history(p.url);
    ASSERT_TRUE(history);
    // The heading's words in capitals; the branch and the version's id as they are.
    EXPECT_NE(text.find("ON main · VERSION " + history->front().id.substr(0, 10)), std::string::npos) << text;
    // The folder has unsaved work: the save box, counting it.
    EXPECT_NE(text.find("1 changed"), std::string::npos) << text;
    EXPECT_NE(dialogButton<QWidget>(u"versions.here"_s), nullptr);

    const std::string first = history->back().id;
    QAbstractButton* back = nullptr;
    for (auto* b : main->dialogs().modal()->findChildren<QAbstractButton*>(u"versions.goBack"_s))
        if (b->property("version").toString().toStdString() == first) back = b;
    ASSERT_NE(back, nullptr);
    back->click();
    ASSERT_TRUE(dialogSays("Go back to version " + first.substr(0, 10) + "?")) << dialogText();
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    EXPECT_TRUE(dialogSays("Back at version " + first.substr(0, 10))) << dialogText();
    // The panel says it; no message repeats it over the screens that follow.
    EXPECT_EQ(Toast::shownText().toStdString(), "");
    EXPECT_EQ("one\n", platform::files::readFile(p.url + "/a.txt").valueOr(""));
    // What was unsaved is a version of its own.
    auto after = tool.history(p.url, true);
    ASSERT_TRUE(after);
    EXPECT_EQ(history->size() + 1, after->size());
    // History comes back by itself, with the folder on the first version.
    ASSERT_TRUE(waitFor([&] { return dialogSays("History of site") && dialogSays("put one"); }, 20'000)) << dialogText();
    // Put back at an older version the folder is on no branch of its own; History names main.
    EXPECT_TRUE(dialogSays("ON main · VERSION " + first.substr(0, 10))) << dialogText();
}

// In Arabic each version's note starts at the right, above its line of
// date and counts, even when it is written in Latin letters.
TEST_F(VersionsScreens, TheArabicHistoryStartsEachNoteAtTheRight) {
    L::ScopedLanguageForTesting ar{true};
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const Project p = kept("site", "a.txt", {"one\n", "two\n"});
    main->versions().showHistory(p);
    ASSERT_TRUE(waitFor([&] { return dialogButton(u"versions.goBack"_s) != nullptr; })) << dialogText();
    QApplication::processEvents();
    for (const QString& note : {u"put one"_s, u"put two"_s}) {
        SCOPED_TRACE(note.toStdString());
        QLabel* label = nullptr;
        for (QLabel* l : main->dialogs().modal()->findChildren<QLabel*>())
            if (l->text().trimmed() == note) label = l;
        ASSERT_NE(label, nullptr) << dialogText();
        EXPECT_LE(testing_support::gapBeforeText(label, true), 3);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A History dialog's buttons act on the project it was opened for: a slow
// answer for another project, arriving while this one is shown, never
// redirects them.
TEST_F(VersionsScreens, GoBackActsOnTheProjectItsHistoryWasOpenedFor) {
    const Project a = kept("alpha", "a.txt", {"a1\n", "a2\n"});
    const Project b = kept("beta", "b.txt", {"b1\n", "b2\n"});
    auto bHistory = tool.history(b.url);
    ASSERT_TRUE(bHistory);

    // The real tool, held back for alpha's folder until released: alpha's
    // answers come late, as on a slow disk or a slow vault.
    auto held = std::make_shared<testing_support::RunGate>();
    platform::Services services = platform::inPlace();
    services.processes = std::make_shared<testing_support::ScriptedRunner>(
        [held, folder = a.url](const platform::ProcessRequest& request) -> std::optional<platform::ProcessOutput> {
            if (request.workingDirectory == folder) held->pass();
            return std::nullopt;
        });
    platform::ScopedServices slowAlpha(services);
    makeWindow();

    // alpha's History is asked first and answers last.
    main->versions().showHistory(a);
    ASSERT_TRUE(held->waitUntilHeld());
    main->versions().showHistory(b);
    ASSERT_TRUE(waitFor([&] { return dialogSays("History of beta") && dialogButton(u"versions.goBack"_s); }, 30'000))
        << dialogText();
    held->release();
    // alpha's answer lands while beta's History is on screen.
    settle(3000);
    ASSERT_TRUE(dialogSays("History of beta")) << dialogText();

    auto* back = dialogButton(u"versions.goBack"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bHistory->back().id, back->property("version").toString().toStdString());
    back->click();
    ASSERT_TRUE(dialogSays("Go back to version " + bHistory->back().id.substr(0, 10) + "?")) << dialogText();
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished() || dialogSays("Nothing was changed"); })) << dialogText();
    EXPECT_TRUE(dialogSays("Back at version ")) << dialogText();
    EXPECT_EQ("b1\n", platform::files::readFile(b.url + "/b.txt").valueOr(""));
    EXPECT_EQ("a2\n", platform::files::readFile(a.url + "/a.txt").valueOr(""));
}

TEST_F(VersionsScreens, AHistoryThatCannotBeReadIsExplained) {
    const Project p = kept("site", "a.txt", {"one\n"});
    temp.write("site/.ostrel/state.json", "{ not json");
    main->versions().showHistory(p);
    ASSERT_TRUE(waitFor([&] { return dialogSays("Nothing was changed"); })) << dialogText();
}

TEST_F(VersionsScreens, CompareListsChangedAddedAndRemovedFiles) {
    const Project p = kept("site", "a.txt", {"one\n"});
    temp.write("site/gone.txt", "x\n");
    ASSERT_TRUE(tool.save(p.url, "with gone"));
    temp.write("site/a.txt", "edited\n");
    temp.write("site/new.txt", "new\n");
    ASSERT_TRUE(platform::files::removeTree(p.url + "/gone.txt"));
    main->versions().showCompare(p);
    ASSERT_TRUE(waitFor([&] { return dialogSays("removed since version"); })) << dialogText();
    const std::string text = dialogText();
    EXPECT_NE(text.find("1 changed, 1 added, 1 removed since version "), std::string::npos) << text;
    for (const char* expected : {"a.txt", "new.txt", "gone.txt", "added", "changed", "removed"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    // Save a version… replaces it with the Save dialog of the same project.
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return dialogSays("Save a version of site"); }, 5000)) << dialogText();
}

TEST_F(VersionsScreens, ACleanFolderComparesToNothingWithDoneOnly) {
    const Project p = kept("site", "a.txt", {"one\n"});
    main->versions().showCompare(p);
    ASSERT_TRUE(waitFor([&] { return dialogSays("Nothing. The folder matches version "); })) << dialogText();
    EXPECT_EQ(dialogButton(u"dialog.primary"_s), nullptr);
}

TEST_F(VersionsScreens, StartingAPlainFolderSavesItsFirstVersion) {
    temp.write("plain/a.txt", "a\n");
    temp.write("plain/b.txt", "b\n");
    const Project p = project("plain");
    main->versions().startVersions(p);
    ASSERT_TRUE(dialogSays("Keep versions of plain?")) << dialogText();
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    EXPECT_TRUE(dialogSays("plain is in your Vault")) << dialogText();
    EXPECT_TRUE(dialogSays(": 2 files, sealed.")) << dialogText();
    auto history = tool.history(p.url);
    ASSERT_TRUE(history);
    ASSERT_EQ(1u, history->size());
    EXPECT_EQ("First version", history->front().message);
}

// A result card is as tall as its result: the working panel's room for the
// orb stayed once the smaller tile took its place, and about 80 pixels of
// card were left empty around the verdict.
TEST_F(VersionsScreens, AResultCardTakesTheHeightOfItsResult) {
    const struct {
        const char* name;
        std::function<void(const Project&)> open;
        const char* folder;
        bool started;
        const char* verdict;
    } jobs[] = {
        {"saving a version", [&](const Project& p) { main->versions().saveVersion(p); }, "kept", true, "Saved version "},
        {"starting versions", [&](const Project& p) { main->versions().startVersions(p); }, "plain", false, "plain is in your Vault"},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        temp.write(std::string(job.folder) + "/a.txt", "a\n");
        const Project p = project(job.folder);
        if (job.started) {
            ASSERT_TRUE(tool.start(p.url, job.folder));
        }
        job.open(p);
        main->dialogs().pressPrimary();
        ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
        ASSERT_TRUE(dialogSays(job.verdict)) << dialogText();
        settle(100);
        Modal* modal = main->dialogs().modal();
        QAbstractButton* done = nullptr;
        for (auto* b : modal->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(modal) && b->text() == u"Done"_s) done = b;
        ASSERT_NE(done, nullptr) << dialogText();
        // The lowest line of the result, and what is above its first.
        WorkingView* panel = working();
        int textBottom = 0;
        int textTop = panel->height();
        for (auto* label : panel->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(panel) || label->text().isEmpty()) continue;
            textBottom = std::max(textBottom, label->geometry().bottom());
            textTop = std::min(textTop, label->geometry().top());
        }
        const int below = done->mapTo(modal, QPoint(0, 0)).y() - panel->mapTo(modal, QPoint(0, textBottom)).y();
        EXPECT_LE(below, 48) << dialogText();
        // Above the text: the tile, its gap and nothing more.
        EXPECT_LE(textTop, 72 + 24 + 8) << dialogText();
        // And the card ends at the buttons' row.
        const QRect card = modal->card()->geometry();
        EXPECT_LE(card.bottom() - done->mapTo(modal, QPoint(0, done->height())).y(), 40) << dialogText();
        main->dialogs().modal()->closeModal();
        settle(100);
    }
}

// Started, but the first save failed: the versions are there, and the
// dialog says so instead of "Nothing was changed".
TEST_F(VersionsScreens, AStartWhoseFirstSaveFailsSaysVersionsAreStarted) {
    temp.write("plain/a.txt", "a\n");
    const Project p = project("plain");
    main->versions().startVersions(p);
    // The vault refuses the first version's record; the start went through.
    service.git().answerNext("push", 500, R"({"error":"The vault is down for a moment."})");
    service.git().answerNext("commit", 500, R"({"error":"The vault is down for a moment."})");
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return dialogSays("Not everything was done"); })) << dialogText();
    EXPECT_TRUE(dialogSays("Versions are started for this folder, but its first version wasn't saved")) << dialogText();
    EXPECT_FALSE(dialogSays("Nothing was changed")) << dialogText();
    EXPECT_TRUE(OstrelGit::isProject(p.url));
}

TEST_F(VersionsScreens, LinkingJoinsTheVaultCopyOfTheSameName) {
    (void)kept("elsewhere", "a.txt", {"same\n"});
    // The vault project is named "elsewhere"; a folder of that name links to it.
    temp.write("copy/elsewhere/a.txt", "same\n");
    Project p = project("copy/elsewhere");
    main->versions().linkVersions(p);
    ASSERT_TRUE(dialogSays("Link elsewhere to your Vault copy?")) << dialogText();
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    EXPECT_TRUE(dialogSays("Linked to elsewhere")) << dialogText();
    EXPECT_TRUE(dialogSays("The folder matches the newest version on main, ")) << dialogText();
    EXPECT_TRUE(OstrelGit::isProject(p.url));
}

TEST_F(VersionsScreens, ALinkToANameTheVaultLacksIsExplained) {
    temp.write("nowhere/a.txt", "a\n");
    main->versions().linkVersions(project("nowhere"));
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return dialogSays("Nothing was changed"); })) << dialogText();
    EXPECT_FALSE(OstrelGit::isProject(temp / "nowhere"));
}

TEST_F(VersionsScreens, TheCardOffersTheButtonsOfItsState) {
    const Project keptFolder = kept("site", "a.txt", {"one\n"});
    Project fromGitHub = project("shop");
    ASSERT_TRUE(platform::files::makeFolders(fromGitHub.url));
    fromGitHub.git = GitReport{};
    fromGitHub.git->remote = "github.com/northwind/shop";
    Project lookAlike = project("lookalike");
    ASSERT_TRUE(platform::files::makeFolders(lookAlike.url));
    lookAlike.git = GitReport{};
    lookAlike.git->remote = "evilgithub.com/northwind/shop";

    DetailPanel* pane = main->detail();
    auto buttons = [&](const Project& p, const std::optional<DetailPanel::VersionsAnswer>& answer, bool linkable) {
        pane->report.reset();
        pane->show();
        pane->showProject(&p);
        pane->finishPage();
        pane->showVersions(answer, p, linkable);
        QApplication::processEvents();
        QStringList names;
        if (auto* box = pane->versionsBox())
            for (auto* b : box->findChildren<OTButton*>())
                if (b->isVisibleTo(box)) names << b->objectName();
        return names.join(u","_s).toStdString();
    };
    const auto notKept = DetailPanel::VersionsAnswer(platform::fail("not kept"));
    struct Case {
        const char* label;
        const Project& project;
        std::optional<DetailPanel::VersionsAnswer> answer;
        bool linkable;
        std::string expected;
    };
    const Case cases[] = {
        {"reading", keptFolder, std::nullopt, false, ""},
        {"kept", keptFolder, DetailPanel::VersionsAnswer(*tool.status(keptFolder.url)), false,
         "versions.save,versions.compare"},
        {"not kept", lookAlike, notKept, false, "versions.start"},
        {"not kept, on GitHub", fromGitHub, notKept, false, "versions.start,versions.migrate"},
        {"linkable, on GitHub", fromGitHub, notKept, true, "versions.link,versions.migrate"},
        {"not connected", lookAlike, DetailPanel::VersionsAnswer(platform::fail("This computer isn't connected to your Vault.")),
         false, "versions.connect"},
        {"the tool's error on a kept folder", keptFolder, DetailPanel::VersionsAnswer(platform::fail("The vault is down.")), false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, buttons(c.project, c.answer, c.linkable));
    }

    // Pressing the card's buttons opens their screens for the shown project.
    (void)buttons(fromGitHub, notKept, false);
    pane->versionsBox()->findChild<OTButton*>(u"versions.start"_s)->click();
    EXPECT_TRUE(dialogSays("Keep versions of shop?")) << dialogText();
}

// One file edited and one new since the version the folder is on: the card,
// History's save box and Compare each count the edited file as changed and
// the new one as added, as the real tool reports them.
TEST_F(VersionsScreens, EveryScreenCountsAnEditedAndANewFileAlike) {
    const std::string folder = temp / "scanned/site";
    temp.write("scanned/site/package.json", "{\"name\": \"site\"}\n");
    temp.write("scanned/site/tokens.js", "export const space = 4\n");
    ASSERT_TRUE(tool.start(folder, "site"));
    auto first = tool.save(folder, "first");
    ASSERT_TRUE(first) << first.error().message;
    temp.write("scanned/site/tokens.js", "export const space = 8\n");
    temp.write("scanned/site/radius.js", "export const radius = 6\n");

    main->scan().start();
    ASSERT_TRUE(waitFor([&] { return !main->scan().isScanning() && !main->listedProjects().empty(); }));
    const Project site = main->listedProjects().front();
    ASSERT_EQ(folder, site.url);

    // The card.
    main->select(site.id());
    main->detail()->finishPage();
    auto cardText = [&] {
        QStringList texts;
        if (QWidget* box = main->detail()->versionsBox())
            for (auto* label : box->findChildren<QLabel*>())
                if (label->isVisibleTo(box)) texts << label->text();
        return texts.join(u" | "_s).toStdString();
    };
    ASSERT_TRUE(waitFor([&] { return cardText().find("Sealed in your Vault") != std::string::npos; })) << cardText();
    EXPECT_NE(cardText().find("1 changed · 1 added"), std::string::npos) << cardText();
    EXPECT_EQ(cardText().find("2 changed"), std::string::npos) << cardText();

    // History's save box.
    main->versions().showHistory(site);
    ASSERT_TRUE(waitFor([&] { return dialogButton<QWidget>(u"versions.counts"_s) != nullptr; })) << dialogText();
    QStringList counts;
    for (auto* label : dialogButton<QWidget>(u"versions.counts"_s)->findChildren<QLabel*>())
        if (!label->text().isEmpty()) counts << label->text();
    EXPECT_EQ("1 changed | 1 added | 0 removed", counts.join(u" | "_s).toStdString());
    main->dialogs().modal()->closeModal();
    ASSERT_TRUE(waitFor([&] { return main->dialogs().modal() == nullptr; }));

    // Compare: its heading and its list.
    main->versions().showCompare(site);
    ASSERT_TRUE(waitFor([&] { return dialogSays("since version"); })) << dialogText();
    EXPECT_TRUE(dialogSays("1 changed, 1 added, 0 removed since version " + first->shortID + ".")) << dialogText();
    EXPECT_TRUE(dialogSays("tokens.js | changed")) << dialogText();
    EXPECT_TRUE(dialogSays("radius.js | added")) << dialogText();
    main->dialogs().modal()->closeModal();
    ASSERT_TRUE(waitFor([&] { return main->dialogs().modal() == nullptr; }));

    // Saved: the result counts them alike, and so does History's line for
    // each version, the first one's files all added.
    main->versions().saveVersion(site);
    ASSERT_NE(dialogButton<OTField>(u"versions.note"_s), nullptr) << dialogText();
    dialogButton<OTField>(u"versions.note"_s)->setText(u"second"_s);
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); })) << dialogText();
    EXPECT_TRUE(dialogSays("second · 1 changed, 1 added, 0 removed. It's in your Vault, sealed.")) << dialogText();
    main->dialogs().modal()->closeModal();
    ASSERT_TRUE(waitFor([&] { return main->dialogs().modal() == nullptr; }));
    auto saved = tool.history(folder);
    ASSERT_TRUE(saved && saved->size() == 2u);
    main->versions().showHistory(site);
    ASSERT_TRUE(waitFor([&] { return dialogSays("History of site") && dialogSays("second"); })) << dialogText();
    EXPECT_TRUE(dialogSays(saved->front().shortID + " · 1 changed · 1 added |")) << dialogText();
    EXPECT_TRUE(dialogSays(first->shortID + " · 2 added |")) << dialogText();
}

class MoveFromGitHub : public VersionsScreens {
protected:
    void SetUp() override {
        // In place before the window is made: its GitHub client is made from it.
        platform::Services pointed = testing_support::keepingSecretsIn(platform::inPlace(), secrets);
        pointed.github.api = github.address();
        api.emplace(pointed);
        moreVariables["OSTREL_GITHUB_API"] = github.address();
        VersionsScreens::SetUp();
    }
    void repos(nlohmann::json list) {
        for (auto& entry : list) entry["html_url"] = "https://github.com/" + entry["full_name"].get<std::string>();
        github.setUserRepos(list);
        github.addInstallation(1, list);
    }
    void TearDown() override {
        VersionsScreens::TearDown();
        api.reset();
    }
    // A bare repository with two commits, served as GitHub serves its own.
    std::string served(const std::string& name) {
        if (!server) server = std::make_unique<testing_support::GitHttpBackend>(temp.path(), github.token());
        const std::string src = temp / ("src-" + name);
        platform::ProcessRequest request;
        request.executable = "bash";
        request.arguments = {"-c", "git init -q -b main " + src + " && cd " + src +
                                       " && printf one > a.txt && git add -A && git -c user.name=A -c user.email=a@x commit -qm one"
                                       " && git clone -q --bare . ../" + name + ".git"};
        request.environment = {{"HOME", temp.path()}, {"GIT_CONFIG_NOSYSTEM", "1"}};
        EXPECT_EQ(0, platform::runProcess(request).status);
        return server->address() + "/" + name + ".git";
    }
    Project fromRemote(const std::string& remote) {
        Project p = project("here/local");
        EXPECT_TRUE(platform::files::makeFolders(p.url));
        p.hasGit = true;
        p.git = GitReport{};
        p.git->remote = remote;
        return p;
    }
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        if (main->dialogs().modal())
            for (auto* box : main->dialogs().modal()->findChildren<TickBox*>(u"versions.repository"_s))
                names.push_back(box->text().toStdString() + (box->isChecked() ? " [x]" : ""));
        return names;
    }

    testing_support::GitHubEmulator github;
    std::unique_ptr<testing_support::GitHttpBackend> server;
    std::shared_ptr<platform::SecretStore> secrets = testing_support::gitHubSignIn(github.token(), "ana");
    std::optional<platform::ScopedServices> api;  // GitHub's API: the emulator's
};

TEST_F(MoveFromGitHub, TheFoldersRepositoryIsListedFirstAndTickedOnlyWhenItsNameIsStrict) {
    repos(nlohmann::json::array({{{"full_name", "ana/web"}, {"name", "web"}}}));
    struct Case {
        const char* label;
        const char* remote;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"on GitHub", "github.com/ana/shop", {"ana/shop [x]", "ana/web"}},
        {"a listed one in other case", "github.com/ANA/Web", {"ana/web [x]"}},
        {"a dotted name stays whole", "github.com/ana/site.github.io", {"ana/site.github.io [x]", "ana/web"}},
        {"an option is never a name", "github.com/ana/--upload-pack=x", {"ana/web"}},
        {"a look-alike host", "evilgithub.com/ana/shop", {"ana/web"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        main->versions().migrateFromGitHub(fromRemote(c.remote));
        ASSERT_TRUE(waitFor([&] { return !listedNames().empty(); }, 20'000)) << dialogText();
        EXPECT_EQ(c.expected, listedNames());
        EXPECT_TRUE(dialogSays("Into ")) << dialogText();
    }
}

TEST_F(MoveFromGitHub, NothingTickedWarnsAndStartsNothing) {
    repos(nlohmann::json::array({{{"full_name", "ana/web"}, {"name", "web"}}}));
    main->versions().migrateFromGitHub(fromRemote("gitlab.example/ana/web"));
    ASSERT_TRUE(waitFor([&] { return !listedNames().empty(); }, 20'000)) << dialogText();
    main->dialogs().pressPrimary();
    EXPECT_EQ("Tick at least one repository.", Toast::shownText().toStdString());
    EXPECT_EQ(working(), nullptr);
}

TEST_F(MoveFromGitHub, AMovedRepositoryComesInAndItsArchivePageIsOffered) {
    repos(nlohmann::json::array(
        {{{"full_name", "ana/shop"}, {"name", "shop"}, {"clone_url", served("shop")}, {"default_branch", "main"}}}));
    main->versions().migrateFromGitHub(fromRemote("github.com/ana/shop"));
    // Waits that allow for a loaded machine: GitHub's list, the move, then the archive page.
    ASSERT_TRUE(waitFor([&] { return !listedNames().empty(); }, 60'000)) << dialogText();
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return finished(); }, 120'000)) << dialogText();
    EXPECT_TRUE(dialogSays("ana/shop in your Vault")) << dialogText();
    EXPECT_TRUE(dialogSays("1 version, 1 branch, 0 tags and ")) << dialogText();
    EXPECT_EQ(main->versions().migrated(), std::optional<std::vector<std::string>>({"ana/shop"}));
    // Beside the project's folder.
    EXPECT_TRUE(OstrelGit::isProject(temp / "here/shop"));
    ASSERT_TRUE(waitFor([&] { return dialogButton(u"versions.archive"_s) != nullptr; }, 60'000)) << dialogText();
}

// The tool goes on past a repository it cannot bring in and ends well:
// with nothing brought in, that is a failure, never "0 repositories in your
// Vault", and no archive page is offered.
TEST_F(MoveFromGitHub, NothingBroughtInIsAFailureWithTheToolsSentence) {
    (void)served("other");
    repos(nlohmann::json::array({{{"full_name", "ana/shop"}, {"name", "shop"}, {"clone_url", server->address() + "/none.git"}}}));
    main->versions().migrateFromGitHub(fromRemote("github.com/ana/shop"));
    ASSERT_TRUE(waitFor([&] { return !listedNames().empty(); }, 20'000)) << dialogText();
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return dialogSays("Nothing was changed"); }, 120'000)) << dialogText();
    EXPECT_TRUE(dialogSays("ana/shop wasn't brought in")) << dialogText();
    settle(1200);
    EXPECT_EQ(dialogButton(u"versions.archive"_s), nullptr);
    EXPECT_FALSE(main->versions().migrated());
}

TEST_F(MoveFromGitHub, AFailedMoveIsExplainedAndChangesNothing) {
    repos(nlohmann::json::array({{{"full_name", "ana/shop"}, {"name", "shop"}, {"clone_url", served("shop")}}}));
    main->versions().migrateFromGitHub(fromRemote("github.com/ana/shop"));
    ASSERT_TRUE(waitFor([&] { return !listedNames().empty(); }, 20'000)) << dialogText();
    // GitHub no longer takes the sign-in the tool is handed.
    (void)secrets->save(GitHub::service(), "token", "wrong-token");
    main->dialogs().pressPrimary();
    ASSERT_TRUE(waitFor([&] { return dialogSays("Nothing was changed"); }, 120'000)) << dialogText();
    EXPECT_FALSE(main->versions().migrated());
    EXPECT_FALSE(OstrelGit::isProject(temp / "here/shop"));
    settle(1200);
    EXPECT_EQ(dialogButton(u"versions.archive"_s), nullptr);
}

}  // namespace
