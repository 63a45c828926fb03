// The window's vault: folders of the free-up list moved into the vault (after
// the vault app's approval the first time) and brought back on another
// computer, and the restore offer on a new computer with each answer. The
// vault service is the loopback emulator; the vault app's grant is made as
// the vault app seals it.

#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "projects/Bytes.h"
#include "sync/AppSync.h"
#include "sync/AppSyncLocal.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"
#include "testing/VaultAppGrant.h"
#include "testing/VaultServiceEmulator.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/views/StatView.h"
#include "ui/views/Toast.h"
#include "ui/kit/Background.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/views/DashboardView.h"
#include "ui/views/Storage.h"
#include "ui/window/MainWindowController.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/RestoreFlow.h"
#include "vault/VaultConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>


using namespace Qt::Literals::StringLiterals;
namespace files = platform::files;

namespace {

using testing_support::tree;

bool waitFor(const std::function<bool()>& done, int ms = 60'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class WindowVault : public ::testing::Test {
public:
    WindowVault() {
        OTMotion::setStillForTesting(true);
        grant["token"] = "emulator-token";
    }
    ~WindowVault() override { OTMotion::setStillForTesting(std::nullopt); }
    // The window's work (a scan or measuring started by showing it, a sync
    // pass after a restore) runs on the pool and writes into this home and
    // its settings store: it ends before they go, as the app's quit waits.
    void TearDown() override { Background::finishAll(); }

    // This computer's window without a scan: the test hands in the folders.
    static WindowSources sources() {
        WindowSources s = WindowSources::system(platform::inPlace());
        s.roots = [] { return std::vector<std::string>{}; };
        s.openFiles = [] { return std::vector<Cleaner::Usage>{}; };
        s.reason = [](const Clutter&) { return std::string("Comes back with npm install"); };
        s.keepsRecords = false;
        return s;
    }
    // The same with the vault (its connect link handed to `open`) and sync.
    static WindowSources withVault(VaultDestination* vault, std::function<void(const std::string&)> open,
                                   ZoruSync::AppSync* sync = nullptr) {
        WindowSources s = sources();
        s.vault = vault;
        s.openVaultLink = std::move(open);
        s.sync = sync;
        return s;
    }

    // A project's node_modules with a binary file, a link and an empty folder.
    Clutter modules(const std::string& project) {
        const std::string folder = home.dir().mkdir(project + "/node_modules");
        home.dir().write(project + "/node_modules/pkg/index.js", "module.exports = 1;\n");
        std::string bytes(70'000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
        home.dir().write(project + "/node_modules/pkg/data.bin", bytes);
        home.dir().mkdir(project + "/node_modules/empty");
        home.dir().symlink("pkg/index.js", project + "/node_modules/main.js");
        return Clutter{folder, Clutter::Kind::nodeModules, 1234, "npm install", ""};
    }

    std::shared_ptr<MemoryGrantStore> connectedStore() const {
        auto store = std::make_shared<MemoryGrantStore>();
        store->saved["zoru"] = grant.dump();
        return store;
    }

    // The vault app's answer to the connect link the window opened.
    std::string approval(const std::string& link) const {
        auto request = VaultConnectRequest::fromLink(link);
        EXPECT_TRUE(request.has_value()) << link;
        if (!request) return {};
        auto answer = testing_support::vaultGrant(request->nonce, "zoru", service.baseURL());
        answer["token"] = "emulator-token";
        answer["key"] = grant["key"];
        return testing_support::grantReplyUrl("ostrel-code",
                                              testing_support::sealGrant(answer.dump(), request->publicKey));
    }

    // Opens the free-up list for `folder` and presses Move to Vault.
    void moveToVault(MainWindowController& main, const Clutter& folder) {
        main.freeUp().confirmFreeUp({folder}, "Free up shop");
        ASSERT_TRUE(waitFor([&] { return button(main, u"freeup.vault"_s) != nullptr; }));
        button(main, u"freeup.vault"_s)->click();
    }
    static OTButton* button(MainWindowController& main, const QString& id) {
        return main.dialogs().modal() ? main.dialogs().modal()->findChild<OTButton*>(id) : nullptr;
    }
    static std::string labelOf(MainWindowController& main, const QString& id) {
        if (!main.dialogs().modal()) return {};
        const auto labels = main.dialogs().modal()->findChildren<QLabel*>(id);
        return labels.isEmpty() ? std::string() : labels.back()->text().toStdString();
    }
    static bool waitForTitle(MainWindowController& main, const std::string& title) {
        return waitFor([&] { return labelOf(main, Dialog::titleID) == title; });
    }

    testing_support::FakeHome home;
    platform::Defaults store{"com.ostrel.zoru", home.path() + "/.config/ostrel"};
    testing_support::ScopedDefaults inPlace{store};
    testing_support::TempDir tmp;
    testing_support::ScopedTmpdir scopedTmp{tmp.path()};
    testing_support::VaultServiceEmulator service;
    nlohmann::json grant = testing_support::vaultGrant("nonce", "zoru", service.baseURL());
    L::ScopedLanguageForTesting english{false};
};

TEST_F(WindowVault, AFolderMovedHereComesBackByteIdenticalOnAnotherComputer) {
    VaultDestination vault("zoru", "ostrel-code", connectedStore());
    MainWindowController main(withVault(&vault, [](const std::string&) { ADD_FAILURE() << "already connected: nothing to approve"; }));
    main.showWindow();
    const Clutter folder = modules("shop");
    const auto before = tree(folder.url);

    main.freeUp().confirmFreeUp({folder}, "Free up shop");
    ASSERT_TRUE(waitFor([&] { return button(main, u"freeup.vault"_s) != nullptr; }));
    EXPECT_TRUE(labelOf(main, Dialog::detailID).ends_with(" Move to Vault keeps them safely off this computer instead."))
        << labelOf(main, Dialog::detailID);
    button(main, u"freeup.vault"_s)->click();
    ASSERT_TRUE(waitForTitle(main, "Moved " + Bytes::text(1234) + " to Vault")) << labelOf(main, Dialog::titleID);
    EXPECT_EQ(L::plain(labelOf(main, Dialog::detailID)),
              "node_modules is in Ostrel Vault, checked against the original. The originals are in the Trash, so Undo "
              "puts them back.");
    EXPECT_FALSE(files::exists(folder.url));
    const auto batches = Journal::load();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].title, "Free up shop");
    EXPECT_EQ(tree(batches[0].entries.at(0).inTrash), before) << "Undo would put back what was there";
    EXPECT_EQ(AppDefaults::freed(store), batches[0].size());

    // Another computer with the same vault brings the copy back.
    VaultDestination other("zoru", "ostrel-code", connectedStore());
    auto entries = other.list();
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 1u);
    testing_support::TempDir there;
    auto zip = other.restore(entries->front(), there.path());
    ASSERT_TRUE(zip.ok()) << zip.error().message;
    platform::ProcessRequest unzip;
    unzip.executable = "unzip";
    unzip.arguments = {"-q", *zip, "-d", there.path() + "/out"};
    ASSERT_TRUE(platform::runProcess(unzip).succeeded());
    EXPECT_EQ(tree(there.path() + "/out/node_modules"), before);
}

// A second click of the same gesture lands before the busy form has taken
// the button away: it used to start a second move of the same folder.
TEST_F(WindowVault, ASecondClickWhileMovingMovesNothingMore) {
    VaultDestination vault("zoru", "ostrel-code", connectedStore());
    MainWindowController main(withVault(&vault, [](const std::string&) { ADD_FAILURE() << "already connected: nothing to approve"; }));
    main.showWindow();
    const Clutter folder = modules("shop");
    main.freeUp().confirmFreeUp({folder}, "Free up shop");
    ASSERT_TRUE(waitFor([&] { return button(main, u"freeup.vault"_s) != nullptr; }));
    QPointer<OTButton> toVault(button(main, u"freeup.vault"_s));
    toVault->click();
    ASSERT_FALSE(toVault.isNull());
    toVault->click();
    ASSERT_TRUE(waitForTitle(main, "Moved " + Bytes::text(1234) + " to Vault")) << labelOf(main, Dialog::titleID);
    Background::finishAll();
    QApplication::processEvents();
    EXPECT_EQ(labelOf(main, Dialog::titleID), "Moved " + Bytes::text(1234) + " to Vault");
    EXPECT_EQ(Journal::load().size(), 1u);
    auto entries = vault.list();
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(entries->size(), 1u);
}

TEST_F(WindowVault, TheFirstMoveWaitsForTheVaultAppAndGoesOnByItself) {
    VaultDestination vault("zoru", "ostrel-code", std::make_shared<MemoryGrantStore>());
    std::vector<std::string> opened;
    MainWindowController main(withVault(&vault, [&](const std::string& link) { opened.push_back(link); }));
    main.showWindow();
    const Clutter folder = modules("shop");

    moveToVault(main, folder);
    ASSERT_TRUE(waitForTitle(main, "Approve Ostrel Zoru in Vault"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with("ostrel-vault://connect?")) << opened[0];
    EXPECT_TRUE(files::exists(folder.url));

    ASSERT_TRUE(vault.handle(approval(opened[0])));
    main.freeUp().vaultConnected();
    ASSERT_TRUE(waitForTitle(main, "Moved " + Bytes::text(1234) + " to Vault")) << labelOf(main, Dialog::titleID);
    EXPECT_FALSE(files::exists(folder.url));
}

TEST_F(WindowVault, ApprovalAfterTheWaitingDialogWasCancelledMovesNothing) {
    VaultDestination vault("zoru", "ostrel-code", std::make_shared<MemoryGrantStore>());
    std::string link;
    MainWindowController main(withVault(&vault, [&](const std::string& opened) { link = opened; }));
    main.showWindow();
    const Clutter folder = modules("shop");

    moveToVault(main, folder);
    ASSERT_TRUE(waitForTitle(main, "Approve Ostrel Zoru in Vault"));
    button(main, u"vault.cancel"_s)->click();
    ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));

    // The approval arrives in the same turn as the cancel: the closed
    // dialog's widget still exists, and only the dialog being closed may
    // stop the move. Work the window started has ended before the checks.
    ASSERT_TRUE(vault.handle(approval(link)));
    main.freeUp().vaultConnected();
    Background::finishAll();
    QApplication::processEvents();
    EXPECT_EQ(main.dialogs().modal(), nullptr);
    EXPECT_TRUE(files::exists(folder.url));
    EXPECT_TRUE(Journal::load().empty());
}

// The storage page asks the window's own vault, so two windows of one run
// each tell their own.
TEST_F(WindowVault, TheStoragePageTellsWhetherTheWindowsVaultIsConnected) {
    const struct {
        const char* name;
        bool connected;
    } cases[] = {{"connected", true}, {"not yet", false}, {"connected again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VaultDestination vault("zoru", "ostrel-code",
                               c.connected ? connectedStore() : std::make_shared<MemoryGrantStore>());
        ASSERT_EQ(vault.isConnected(), c.connected);
        MainWindowController main(withVault(&vault, [](const std::string&) {}));
        main.showWindow();
        main.showSection(Sidebar::Section::storage);
        ASSERT_TRUE(waitFor([&] { return !main.storageView()->cards().empty(); }));
        const QString vaultCard = main.storageView()->cards().back()->accessibleName();
        ASSERT_TRUE(vaultCard.startsWith(u"Ostrel Vault."_s)) << vaultCard.toStdString();
        EXPECT_EQ(vaultCard.contains(u"Connected."_s), c.connected) << vaultCard.toStdString();
    }
}

// "Freed so far" is the bytes freed on every computer of the user: the
// count another computer sent arrives with a sync pass, and the window's
// card shows the sum at once, with no scan or click of its own.
TEST_F(WindowVault, FreedSoFarAddsTheOtherComputersCountOnceSyncBringsIt) {
    auto space = VaultDestination::space(grant.dump(), "zoru");
    ASSERT_TRUE(space.ok());
    SyncEngine elsewhere(**space, "old-computer", ZoruSync::whitelist());
    elsewhere.read = [](const std::string& doc) -> std::optional<SyncBody> {
        if (doc == "bytesFreed") return SyncBody::counters({{"old-computer", 5'000'000'000}});
        return std::nullopt;
    };
    auto sent = elsewhere.sync();
    ASSERT_TRUE(sent.ok()) << sent.error().message;
    ASSERT_TRUE(store.set(AppDefaults::bytesFreedKey, 1'500'000'000));

    VaultDestination vault("zoru", "ostrel-code", connectedStore());
    ZoruSync::LocalAppSyncState app{store};
    ZoruSync::AppSync::Host host;
    host.post = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    host.onMainThread = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
    // As the app's root tells its windows.
    host.onChanged = [] { platform::NotificationCenter::shared().post(ZoruSync::changedNote); };
    ZoruSync::AppSync sync(app, store, home.path(), std::move(host));
    ASSERT_TRUE(sync.start(&vault));
    {
        // Not demo mode, whose figure has a floor of its own: records go into the fake home.
        WindowSources sources = withVault(&vault, [](const std::string&) {}, &sync);
        sources.keepsRecords = true;
        MainWindowController main(std::move(sources));
        main.showWindow();
        StatView* freed = main.dashboard()->statViews().back();
        ASSERT_TRUE(waitFor([&] { return freed->value() == 1'500'000'000.0; })) << freed->value().value_or(-1);

        // One pass on a worker, as the app runs it; its applying waits for this thread.
        std::atomic<bool> passed{false};
        std::thread pass([task = sync.syncTask(), &passed] {
            task();
            passed = true;
        });
        const bool ended = waitFor([&] { return passed.load(); });
        pass.join();
        ASSERT_TRUE(ended);
        EXPECT_EQ(sync.freedEverywhere(), 6'500'000'000);
        EXPECT_TRUE(waitFor([&] { return freed->value() == 6'500'000'000.0; }, 5000)) << freed->value().value_or(-1);
    }
    sync.close();
}

// ---- The restore offer ---------------------------------------------------

// A computer that synced before: its preferences and one added folder
// are in the vault.
void syncedElsewhere(const nlohmann::json& grant) {
    auto space = VaultDestination::space(grant.dump(), "zoru");
    ASSERT_TRUE(space.ok());
    SyncEngine engine(**space, "old-computer", ZoruSync::whitelist());
    engine.read = [](const std::string& doc) -> std::optional<SyncBody> {
        if (doc == "preferences") return SyncBody::stampedSettings({{"checkWeekly", false}}, VaultDate{5}, "old-computer");
        if (doc == "extraFolders")
            return SyncBody::list(
                {{"~/work", SyncItem(SyncJSON(SyncJSON::Object{{"path", "~/work"}}), VaultDate{5}, "old-computer")}});
        return std::nullopt;
    };
    auto synced = engine.sync();
    ASSERT_TRUE(synced.ok()) << synced.error().message;
}

class RestoreOffer : public WindowVault {
public:
    void SetUp() override {
        Toast::setOffScreen(false);
        syncedElsewhere(grant);
        ZoruSync::AppSync::Host host;
        host.post = [](std::function<void()> work) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
        };
        host.onMainThread = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
        sync = std::make_unique<ZoruSync::AppSync>(app, store, home.path(), std::move(host));
        ASSERT_TRUE(sync->start(&vault));
        made = std::make_unique<MainWindowController>(withVault(&vault, [](const std::string&) {}, sync.get()));
        made->showWindow();
    }
    void TearDown() override {
        sync->close();
        WindowVault::TearDown();
    }

    void offered() {
        shown().restore().offerIfNew();
        ASSERT_TRUE(waitFor([&] { return button(shown(), u"restore.restore"_s) != nullptr; }));
    }

    VaultDestination vault{"zoru", "ostrel-code", connectedStore()};
    ZoruSync::LocalAppSyncState app{store};
    std::unique_ptr<ZoruSync::AppSync> sync;
    // Made once the sync is, which the window is handed.
    std::unique_ptr<MainWindowController> made;
    MainWindowController& shown() { return *made; }
};

TEST_F(RestoreOffer, OnAFreshHomeItAsksWhatTheVaultHoldsAndWhatIsMissing) {
    offered();
    EXPECT_EQ(labelOf(shown(), Dialog::titleID), "Restore 1 setting, 1 folder?");
    EXPECT_EQ(labelOf(shown(), Dialog::detailID),
              "From your Ostrel account, through your Vault. What's already on this computer stays, merged with the rest.");
    bool missingLine = false;
    for (auto* label : shown().dialogs().modal()->findChildren<QLabel*>())
        missingLine = missingLine || L::plain(label->text().toStdString()) ==
                                         "Not on this computer: ~/work. They stay listed and are never made for you.";
    EXPECT_TRUE(missingLine);
    EXPECT_TRUE(Preferences::checksWeekly(store)) << "asking applies nothing";
}

struct Answer {
    const char* name;
    std::function<void(MainWindowController&)> give;
    bool answered;  // the offer does not come back
    bool applied;
};
// The test's listing names the answer in words, never its bytes.
[[maybe_unused]] void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

class RestoreAnswer : public RestoreOffer, public ::testing::WithParamInterface<Answer> {};

TEST_P(RestoreAnswer, IsKeptOrLeftForTheNextStart) {
    const Answer& answer = GetParam();
    offered();
    answer.give(shown());
    ASSERT_TRUE(waitFor([&] { return shown().dialogs().modal() == nullptr; }));
    EXPECT_EQ(sync->hasOfferedRestore(), answer.answered);
    EXPECT_EQ(static_cast<bool>(sync->offerTask()), !answer.answered);
    EXPECT_EQ(Preferences::checksWeekly(store), !answer.applied);
    if (answer.applied) {
        ASSERT_TRUE(waitFor([] { return !Toast::shownText().isEmpty(); }));
        EXPECT_EQ(Toast::shownText().toStdString(), "Restored from your Ostrel account.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RestoreAnswer,
    ::testing::Values(
        Answer{"NotNow", [](MainWindowController& m) { RestoreOffer::button(m, u"restore.later"_s)->click(); }, true, false},
        Answer{"Esc",
               [](MainWindowController& m) {
                   QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                   QApplication::sendEvent(m.dialogs().modal(), &press);
               },
               false, false},
        Answer{"Restore", [](MainWindowController& m) { RestoreOffer::button(m, u"restore.restore"_s)->click(); }, true,
               true}),
    [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

TEST_F(RestoreOffer, ARestoreThatFailsSaysSoAndOffersAgain) {
    offered();
    sync->revoked();  // the vault refused the app meanwhile
    button(shown(), u"restore.restore"_s)->click();
    ASSERT_TRUE(waitForTitle(shown(), "Couldn't restore"));
    EXPECT_FALSE(sync->hasOfferedRestore()) << "a failed restore is not an answer";
    EXPECT_NE(button(shown(), u"restore.again"_s), nullptr) << "offered again";
    EXPECT_TRUE(Preferences::checksWeekly(store));
}

TEST_F(RestoreOffer, WaitsForAShownDialogToClose) {
    auto* body = new DialogBody;
    body->set({Dialog::heading("Another dialog", "", 560, QString())});
    Modal* first = shown().dialogs().present(body);
    shown().restore().offerIfNew();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(shown().dialogs().modal(), first);
    first->closeModal();
    ASSERT_TRUE(waitFor([&] { return button(shown(), u"restore.restore"_s) != nullptr; }));
}

}  // namespace
