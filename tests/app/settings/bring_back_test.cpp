// "Bring back" in the Settings window, with the app's own way back: the real
// built ostrel-git clones from the loopback vault, and the missing list is
// sync's own documents, so a project that came back leaves it.

#include "app/AppRoot.h"
#include "app/settings/SettingsWindow.h"
#include "tests/git/VersionsToolFixture.h"

#include "language/L.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "sync/AppDocuments.h"
#include "sync/AppSync.h"
#include "sync/AppSyncLocal.h"
#include "testing/Seams.h"
#include "testing/VaultAppGrant.h"
#include "vault/VaultConnection.h"
#include "ui/kit/Kit.h"
#include "ui/kit/OTMotion.h"
#include "ui/views/Toast.h"
#include "ui/kit/Background.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

namespace files = platform::files;

// Results arrive through the event loop, so waiting has to keep it running, in slices of up to 30
// ms. The condition is asked once more after the loop, so a result that lands in the last slice
// still counts; false means the time ran out.
bool waitFor(const std::function<bool()>& done, int ms = 60'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 30);
    return done();
}

// Joins the real clone tool to sync's documents and a Settings window. A project is first saved to
// the vault, then listed as another computer's, and the window's button has to fetch it into a
// separate home folder.
class BringingBack : public versions_ui::VersionsTool {
protected:
    std::string home;
    std::unique_ptr<ZoruSync::LocalAppSyncState> app;
    // Built on top of app, so it is created after it and released before it.
    std::unique_ptr<ZoruSync::AppDocuments> docs;
    QObject owner;
    std::unique_ptr<SettingsWindowController> settings;
    L::ScopedLanguageForTesting english{false};

    void SetUp() override {
        VersionsTool::SetUp();
        OTMotion::setStillForTesting(true);
        Toast::setOffScreen(false);
        home = temp / "home";
        ASSERT_TRUE(files::makeFolders(home));
        app = std::make_unique<ZoruSync::LocalAppSyncState>(*defaults);
        docs = std::make_unique<ZoruSync::AppDocuments>(*app, nullptr, home, "this-computer");
    }
    // The order matters. The window goes first because its hooks capture this fixture and read
    // docs. Background work is then drained while docs and app still exist, and the base fixture,
    // which supplies the tool and the defaults, is taken down last.
    void TearDown() override {
        settings.reset();
        Background::finishAll();
        QThreadPool::globalInstance()->waitForDone();
        docs.reset();
        app.reset();
        OTMotion::setStillForTesting(std::nullopt);
        VersionsTool::TearDown();
    }

    // A project kept in the vault from another folder, which is then gone:
    // its vault name.
    std::string keptElsewhere(const std::string& name) {
        const std::string folder = temp / ("elsewhere/" + name);
        EXPECT_TRUE(files::makeFolders(folder));
        // Starting, writing a file and saving must come in this order: the saved version is what a
        // later clone brings back, and the test recognises it by the text "kept by" and the name.
        EXPECT_TRUE(tool.start(folder, name));
        temp.write("elsewhere/" + name + "/notes.txt", "kept by " + name + "\n");
        auto saved = tool.save(folder, "first");
        EXPECT_TRUE(saved) << saved.error().message;
        auto marker = ZoruSync::gitProject(folder, temp.path());
        EXPECT_TRUE(marker);
        // The vault's name is read back from the folder's marker and not assumed to equal the
        // given name. A missing marker gives an empty string, so callers assert on it before going
        // on.
        return marker ? marker->repo : std::string();
    }

    // Sync learns of these projects from another computer.
    void syncedFromElsewhere(const std::vector<ZoruSync::GitProject>& projects) {
        // Items are keyed by repo, so two projects with the same repo would collapse into one, the
        // later replacing the earlier.
        SyncBody::List items;
        for (const auto& p : projects) {
            SyncItem item;
            item.value = SyncJSON(SyncJSON::Object{{"name", p.name}, {"repo", p.repo}, {"path", p.path}});
            item.stamp = VaultDate{1};
            item.device = "other-computer";
            items.insert_or_assign(p.repo, std::move(item));
        }
        docs->apply("gitProjects", SyncBody::list(std::move(items)));
    }

    QWidget* make() {
        SettingsWindowController::Hooks hooks{GitHub::Client(platform::inPlace())};
        // The state is built afresh on each read, with the missing list taken from docs at that
        // moment. That is how a row can vanish once docs has been told that its project is back.
        hooks.others.read = [this] {
            OtherComputers state;
            state.connected = state.hasDestination = true;
            state.line = "Up to date";
            state.missingProjects = docs->missingProjects();
            return state;
        };
        // This callback is the link from a finished attempt to sync's list; without it docs would
        // go on reporting the project as missing and its row would stay.
        hooks.others.bringBack = bringBackThrough(&owner, tool, [this](const ZoruSync::GitProject& project) {
            docs->broughtBack(project);
        });
        // All the places used here lie inside home, so reaching the chooser at all is a failure.
        hooks.chooseFolder = [](const std::string&, std::function<void(std::optional<std::string>)>) {
            ADD_FAILURE() << "no folder is asked for a place inside home";
        };
        hooks.home = home;
        hooks.preferences = defaults;
        settings = std::make_unique<SettingsWindowController>(
            shell::LoginItem(platform::places::configHome(), "/usr/bin/ostrel-zoru"), std::move(hooks));
        settings->showWindow();
        return settings->window();
    }

    // The "Bring back" link of the project named `name`; none when its row is gone.
    OTButton* link(const std::string& name) const {
        // The buttons share one text, so the tooltip tells the rows apart. The space after the
        // name keeps "shop" from also matching a name that merely begins with it.
        for (QWidget* child : settings->window()->findChildren<QWidget*>())
            if (auto* b = dynamic_cast<OTButton*>(child);
                b && b->text() == QStringLiteral("Bring back") && b->isVisibleTo(settings->window()) &&
                b->toolTip().startsWith(QString::fromStdString("Brings " + name + " ")))
                return b;
        return nullptr;
    }

    // Counts over the runner's whole record, where the first argument names the command. The
    // number only grows, so a single press is measured by the difference before and after it.
    int clones() const {
        int n = 0;
        for (const auto& request : runner->requests())
            if (!request.arguments.empty() && request.arguments.front() == "clone") ++n;
        return n;
    }
};

TEST_F(BringingBack, TheButtonClonesFromTheVaultOrSaysWhyNot) {
    const std::string shop = keptElsewhere("shop");
    const std::string notes = keptElsewhere("notes");
    ASSERT_FALSE(shop.empty());
    ASSERT_FALSE(notes.empty());
    syncedFromElsewhere({{shop, "shop", "~/Developer/shop"},
                         {notes, "notes", "~/notes"},
                         {"no-such-project", "ghost", "~/Developer/ghost"}});
    ASSERT_EQ(docs->missingProjects().size(), 3u);
    // Made here by hand after sync listed it: the folder is there already.
    temp.write("home/notes/mine.txt", "mine\n");
    make();

    // One row per outcome: whether a clone is run, whether the row leaves the list, how the toast
    // begins, and which file must then exist. An empty fileBack skips the file check.
    struct Case {
        std::string name;
        bool clones;
        bool rowGoes;
        std::string toast;
        std::string fileBack;  // home-relative, with the vault's contents
    } cases[] = {
        {"notes", false, false, "notes is back in notes.", ""},
        {"shop", true, true, "shop is back in shop.", "Developer/shop/notes.txt"},
        {"ghost", true, false, "ghost couldn't be brought back. ", ""},
    };
    // The order counts: "ghost" comes last because the check after the loop reads the toast that
    // its failure left behind.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Looked up again for each row, since an earlier attempt may have rebuilt the page and
        // replaced its buttons.
        OTButton* button = link(row.name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        const int before = clones();
        button->click();
        // The set of projects being brought back empties on success and on failure alike, so this
        // wait suits all three rows.
        ASSERT_TRUE(waitFor([&] { return settings->otherComputers().bringing().empty(); }));
        EXPECT_EQ(clones() - before, row.clones ? 1 : 0);
        const std::string toast = Toast::shownText().toStdString();
        // Only the beginning is compared, because a failure's text goes on with a reason that the
        // table does not fix.
        EXPECT_TRUE(toast.starts_with(row.toast)) << toast;
        if (!row.fileBack.empty()) {
            auto back = files::readFile(files::join(home, row.fileBack));
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, "kept by " + row.name + "\n");
        }
        OTButton* after = link(row.name);
        EXPECT_EQ(after == nullptr, row.rowGoes);
        if (after) {
            EXPECT_TRUE(after->isEnabled()) << "offered again";
        }
    }
    // The failure carries the tool's own reason after the sentence's start.
    EXPECT_GT(Toast::shownText().size(), QStringLiteral("ghost couldn't be brought back. ").size());
    // What was there is left as it was.
    EXPECT_EQ(*files::readFile(files::join(home, "notes/mine.txt")), "mine\n");
    // The vault's copy of this project holds notes.txt, so its absence shows that nothing was
    // cloned over the existing folder.
    EXPECT_FALSE(files::exists(files::join(home, "notes/notes.txt")));
}

// Through the app's own root: a project cloned back leaves settings sync's
// missing list at once (its row goes and stays gone), not only at the next
// look at the vault.
TEST_F(BringingBack, ThroughTheAppsRootAProjectClonedBackLeavesSyncsMissingList) {
    const std::string shop = keptElsewhere("shop");
    ASSERT_FALSE(shop.empty());
    // Set before the root is built, so that "~/Developer/shop" leads into the test's home and not
    // the real one.
    testing_support::ScopedHomePath atHome(home);
    // What another computer synced, as this computer's sync keeps it.
    SyncBody::List items;
    items.insert_or_assign(shop, SyncItem(SyncJSON(SyncJSON::Object{{"name", "shop"}, {"repo", shop},
                                                                    {"path", "~/Developer/shop"}}),
                                          VaultDate{1}, "other-computer"));
    // The list is stored as JSON text before the root exists, so sync has it from its own saved
    // state when it starts.
    SyncDefaultsState(*defaults, "zoru").set(SyncBody::list(std::move(items)).toJSON().dump(), "mirror.gitProjects");
    auto grants = std::make_shared<MemoryGrantStore>();
    // Saved under "zoru", the same name the destination is given below, and issued for the
    // fixture's own service address.
    grants->saved["zoru"] = testing_support::vaultGrant("nonce", "zoru", service.baseURL()).dump();

    AppRoot root(shell::LaunchFlags::parse({"ostrel-zoru"}), shell::ShellServices{}, platform::inPlace(),
                 std::make_unique<VaultDestination>("zoru", "ostrel-code", grants));
    root.services().startSync();
    ASSERT_EQ(root.sync()->missingProjects().size(), 1u);
    root.openSettings();
    ASSERT_NE(root.settings(), nullptr);
    QWidget* window = root.settings()->window();
    // Just one project is missing here, so the button's text is enough to find it.
    const auto bringBack = [window]() -> OTButton* {
        for (QWidget* child : window->findChildren<QWidget*>())
            if (auto* b = dynamic_cast<OTButton*>(child);
                b && b->text() == QStringLiteral("Bring back") && b->isVisibleTo(window))
                return b;
        return nullptr;
    };
    ASSERT_NE(bringBack(), nullptr);
    bringBack()->click();
    ASSERT_TRUE(waitFor([&] { return root.settings()->otherComputers().bringing().empty(); }));
    ASSERT_TRUE(files::exists(files::join(home, "Developer/shop/notes.txt"))) << Toast::shownText().toStdString();
    // Checked as soon as the attempt has ended, with no further round of sync started by the test
    // in between.
    EXPECT_TRUE(root.sync()->missingProjects().empty());
    EXPECT_EQ(bringBack(), nullptr);
}

}  // namespace
