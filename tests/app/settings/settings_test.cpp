/*
 * Tests the Settings window at two levels. One fixture runs the whole app and opens the window
 * with its keyboard shortcut; the other builds a controller alone, with hooks that record requests
 * in the fixture and let the test answer them later, and runs in English and Arabic. Tests press a
 * button or post a notification, wait with the event loop running, then look at the widgets on the
 * page. Workers can be held in their waits, so they must be released before teardown waits for
 * them.
 */
#include "app/AppRoot.h"
#include "app/settings/GitHubCard.h"
#include "app/settings/SettingsWindow.h"
#include "config/Preferences.h"
#include "family/core/Account.h"
#include "ui/family/OTSignIn.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "platform/Places.h"
#include "testing/GitHubEmulator.h"
#include "testing/GitHubSignIn.h"
#include "testing/TempDir.h"
#include "tests/ui/window/ReadingFaults.h"
#include "ui/kit/Kit.h"
#include "ui/views/Glass.h"
#include "ui/views/TagFlow.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/window/MainWindowController.h"
#include "vault/VaultConnection.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace {

using json = nlohmann::json;

// --- Looking into a page.

QStringList texts(QWidget* root) {
    // Visibility is judged relative to root, so a page can be read even while its window is
    // hidden, as one of the account tests does.
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) out << label->text();
    return out;
}

// A part of a label's text is enough, so "@octo" is found inside a longer sentence.
bool showsText(QWidget* root, const QString& text) {
    for (const QString& shown : texts(root))
        if (shown.contains(text)) return true;
    return false;
}

// The title must match exactly. Null is a useful answer here, since several tests assert that a
// button is not offered; where a test clicks the result directly, a missing button would crash it.
OTButton* buttonTitled(QWidget* root, const QString& title) {
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<OTButton*>(child); b && b->text() == title && b->isVisibleTo(root)) return b;
    return nullptr;
}

// Finds by C++ type with dynamic_cast, taking the first match in the order findChildren gives. A
// rebuilt page holds new widgets, so a pointer from before a rebuild should be fetched again.
template <class T>
T* first(QWidget* root) {
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(child); found && found->isVisibleTo(root)) return found;
    return nullptr;
}

// Gives the names of the visible icons, which lets a test recognise a state by its symbol without
// comparing pixels.
std::vector<QString> symbols(QWidget* root) {
    std::vector<QString> out;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* s = dynamic_cast<SymbolView*>(child); s && s->isVisibleTo(root)) out.push_back(s->name());
    return out;
}

// qWaitFor keeps handling events between its checks, which results queued from worker threads need
// in order to arrive. It gives false after a minute.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60'000); }

// --- The window as the app makes it (the menu's shortcut, the delegate).

class Settings : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the fake home is in place before the
    // services and the app root below it are made.
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english{false};
    const platform::Services bundle = platform::inPlace();
    // The last argument is the vault destination. With null there, the card for other computers
    // reports that the vault app is missing.
    AppRoot delegate{shell::LaunchFlags::parse({"ostrel-zoru"}), shell::ShellServices{}, bundle, nullptr};
    void SetUp() override {
        delegate.start();
        QElapsedTimer timer;
        timer.start();
        while (delegate.main()->scan().isScanning() && timer.elapsed() < 120'000) QApplication::processEvents();
        // The loop above also ends when its two minutes run out, so this tells a finished scan
        // from an expired wait.
        ASSERT_FALSE(delegate.main()->scan().isScanning());
    }
    void TearDown() override {
        // A test may have stored a language or left a dialog open. Both would outlast the fixture,
        // so they are put back and dismissed here.
        L::setChoice("auto");
        if (auto alert = OTAlert::lastShown()) alert->reject();
    }
    // Sends the real key sequence to the main window, so the shortcut and its handler are tested
    // too. Null means that no settings controller came of it.
    QWidget* open() {
        QTest::keySequence(delegate.main()->window(), QKeySequence(QStringLiteral("Ctrl+,")));
        return delegate.settings() ? delegate.settings()->window() : nullptr;
    }
    // Uses isVisible and not isVisibleTo, so the window itself has to be on show for a switch to
    // be found.
    static OTSwitch* switchNamed(QWidget* w, const QString& name) {
        // Kit widgets carry no meta-object of their own: find them by type.
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<OTSwitch*>(child); s && s->accessibleName() == name && s->isVisible()) return s;
        return nullptr;
    }
};

TEST_F(Settings, TheShortcutOpensOneSettingsWindowOfFourSections) {
    QWidget* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(first->width(), SettingsWindowController::width);
    // Headings are picked out by two marks together, the text3 ink and an accessible name, and are
    // compared in the order they are found.
    QStringList headings;
    for (QWidget* child : first->findChildren<QWidget*>())
        if (auto* label = dynamic_cast<InkLabel*>(child); label && !label->accessibleName().isEmpty() &&
                                                           label->ink() == Ink::text3 && label->isVisible())
            headings << label->accessibleName();
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Ostrel Account"), QStringLiteral("GitHub"),
                                     QStringLiteral("On this computer"), QStringLiteral("Your other computers")}));
    // Without the vault app the card says so, and offers nothing to connect.
    EXPECT_TRUE(showsText(first, QStringLiteral("Ostrel Vault isn't on this computer.")));
    EXPECT_EQ(buttonTitled(first, QStringLiteral("Connect Ostrel Vault")), nullptr);
    first->close();
    EXPECT_FALSE(first->isVisible());
    // The same pointer comes back: closing hides the window and keeps it, and the shortcut shows
    // that one again.
    EXPECT_EQ(open(), first);
    EXPECT_TRUE(first->isVisible());
}

// On a short screen the page scrolls as the main window's pages do, with a
// bar drawn over it only while it moves, not a standing bar with arrows.
TEST_F(Settings, ThePageScrollsWithABarThatHidesItself) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    const auto areas = window->findChildren<QAbstractScrollArea*>();
    ASSERT_FALSE(areas.isEmpty());
    for (const QAbstractScrollArea* area : areas) {
        const QScrollBar* bar = area->verticalScrollBar();
        // A non-zero style hint means a transient bar, one that appears while scrolling and then
        // fades.
        EXPECT_TRUE(bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar));
    }
}

TEST_F(Settings, SwitchesShowAndWriteTheStoredPreferences) {
    // Stored before the window opens, so the page is built from these values. They are opposites
    // on purpose: if the two switches were wired to each other's preference, the checks below
    // would fail.
    Preferences::setShowsInMenuBar(*bundle.defaults, false);
    Preferences::setChecksWeekly(*bundle.defaults, true);
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    OTSwitch* menuBar = switchNamed(w, QStringLiteral("Show in the tray"));
    OTSwitch* weekly = switchNamed(w, QStringLiteral("Check every week"));
    ASSERT_TRUE(menuBar && weekly);
    EXPECT_FALSE(menuBar->isChecked());
    EXPECT_TRUE(weekly->isChecked());
    // Each click flips its own switch, so the stored pair turns from false and true to true and
    // false.
    menuBar->click();
    weekly->click();
    EXPECT_TRUE(Preferences::showsInMenuBar(*bundle.defaults));
    EXPECT_FALSE(Preferences::checksWeekly(*bundle.defaults));
}

TEST_F(Settings, OpenAtLoginWritesTheAutostartEntryOrFallsBackWithAWarning) {
    const std::string autostart = platform::places::configHome() + "/autostart";
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    OTSwitch* login = switchNamed(w, QStringLiteral("Open at login"));
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isChecked());
    // The first click must create the desktop entry and the second must remove it, which leaves
    // the switch off before the refusal is tried.
    login->click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(autostart + "/ostrel-zoru.desktop")));
    login->click();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(autostart + "/ostrel-zoru.desktop")));

    // The desktop refuses: a file stands where the autostart folder goes.
    QDir(QString::fromStdString(autostart)).removeRecursively();
    // A plain file now has the folder's name, so no entry can be created beneath it.
    std::ofstream(autostart) << "in the way";
    login = switchNamed(w, QStringLiteral("Open at login"));
    ASSERT_NE(login, nullptr);
    login->click();
    // Lets pending events run before the switch is looked up again, because a refusal can replace
    // the widgets and leave the earlier pointer stale.
    QApplication::processEvents();
    OTSwitch* shown = switchNamed(w, QStringLiteral("Open at login"));
    ASSERT_NE(shown, nullptr);
    // The switch has to show what is really stored: the entry could not be written, so it is off
    // again although it was clicked.
    EXPECT_FALSE(shown->isChecked());
    EXPECT_TRUE(Toast::shownText().startsWith(QStringLiteral("The desktop didn't allow that just now.")))
        << Toast::shownText().toStdString();
}

TEST_F(Settings, ChoosingTheLanguageOnShowAsksNothingAndAnotherAsksToReopen) {
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    OTSegmented* segments = first<OTSegmented>(w);
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->accessibleName(), QStringLiteral("Language"));
    EXPECT_EQ(segments->segment(0)->text(), QStringLiteral("System language"));
    // Taken as a baseline, because an earlier dialog may still be known. A QPointer turns null by
    // itself if its dialog is destroyed.
    const QPointer<OTAlert::Dialog> before = OTAlert::lastShown();

    segments->segment(1)->click();  // English, in an English app
    EXPECT_EQ(L::choice(), "en");
    // No new dialog came up: the choice is stored, but the language on show is already the chosen
    // one.
    EXPECT_EQ(OTAlert::lastShown(), before);

    segments->segment(2)->click();  // Arabic
    EXPECT_EQ(L::choice(), "ar");
    QPointer<OTAlert::Dialog> asked = OTAlert::lastShown();
    ASSERT_TRUE(asked);
    // Compared with the baseline so that an old dialog cannot pass for the new question.
    EXPECT_NE(asked, before);
    EXPECT_EQ(asked->message(), QStringLiteral("Reopen Ostrel Zoru now?"));
    EXPECT_EQ(asked->detail(), QStringLiteral("The new language shows when Zoru opens again."));
    EXPECT_EQ(asked->button(0)->text(), QStringLiteral("Reopen"));
    EXPECT_EQ(asked->button(1)->text(), QStringLiteral("Later"));
    asked->reject();  // Later: the choice stays stored
    EXPECT_EQ(L::choice(), "ar");
}

TEST_F(Settings, TheRowsStandOnAGlassCardAndUnnamedControlsTakeTheirSpokenNames) {
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    OTSegmented* segments = first<OTSegmented>(w);
    ASSERT_NE(segments, nullptr);
    // Climbs from the control through its parents until a glass view is met; running out of
    // parents gives null, which fails the check below.
    QWidget* card = segments->parentWidget();
    while (card && !dynamic_cast<GlassView*>(card)) card = card->parentWidget();
    ASSERT_NE(card, nullptr) << "the language row is not on a glass card";
    EXPECT_EQ(dynamic_cast<GlassView*>(card)->radius(), OTRadius::card);
    // Filled a quarter second after the page was built.
    EXPECT_TRUE(QTest::qWaitFor([segments] { return !segments->toolTip().isEmpty(); }, 60'000));
    // The tooltip is taken from the accessible name, so it equals the name the control speaks,
    // while each of the three segments needs some tooltip of its own.
    EXPECT_EQ(segments->toolTip(), QStringLiteral("Language"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(segments->segment(i)->toolTip().isEmpty()) << i;
}

// --- The cards, on a controller of the test's own: a fake account, GitHub
// against its emulator with a sleep the test releases, and sync's state.

// GitHub's waits sleep here until the test lets them go on.
class Gate {
public:
    // Counts itself as asleep and announces it before waiting, so the test can see that a worker
    // has arrived. The wait tests open_ under the lock, so an opening that came first is not
    // missed and a false wake-up goes back to sleep.
    void sleep() {
        std::unique_lock lock(mutex_);
        ++asleep_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --asleep_;
    }
    // Opening is final: it wakes the current sleepers, and later sleeps return at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Lets a test make sure that a worker is really held before it acts; otherwise the worker
    // might not have reached its wait yet.
    bool someoneAsleep() {
        std::lock_guard lock(mutex_);
        return asleep_ > 0;
    }

private:
    // Guards both open_ and asleep_, which worker threads and the test's thread share.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int asleep_ = 0;
};

// The parameter for the tests that run in both languages. Its name also ends the generated test
// name, so it must keep to letters, digits and underscores.
struct Language {
    const char* name;
    bool arabic;
};
// The test's listing names the language in words, never its bytes.
[[maybe_unused]] void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

// Holds everything the window's hooks read or report. Tests set these fields before building the
// page, or change them and cause a rebuild, then check what was recorded.
class SettingsCards : public ::testing::TestWithParam<Language> {
protected:
    testing_support::FakeHome home;
    testing_support::GitHubEmulator github;
    // Signed out of GitHub at first, in a store of the test's own.
    std::shared_ptr<platform::SecretStore> secrets = testing_support::gitHubSignIn(std::nullopt);
    // Both of the client's addresses lead to the emulator, so signing in and reading repositories
    // stay on this machine.
    GitHub::Client client{secrets, {github.address(), github.address()}};
    // The bundle with the same: what a window made here reads.
    std::optional<platform::ScopedServices> pointed;
    L::ScopedLanguageForTesting language{GetParam().arabic};
    // Shared because the sleep hook keeps its own share, so the gate lives as long as the hook
    // does.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Atomic because the test's thread sets it while workers read it inside the sleep hook.
    std::atomic<bool> gated{false};

    // The account as the shell's hooks show it.
    bool signedIn = false;
    std::optional<std::string> email;
    int signIns = 0;
    // The callback given to the sign-out hook, kept so that the test decides when signing out
    // finishes.
    std::function<void()> signedOut;

    OtherComputers others;
    // Goes up on each read of sync's state, which makes it a way to tell whether the page was
    // rebuilt.
    int othersRead = 0;
    std::vector<std::string> broughtBack;
    // Held back like the sign-out callback: a project counts as being brought back until the test
    // calls this with a result.
    std::function<void(platform::Result<std::string>)> bringBackDone;
    std::vector<std::string> opened;
    // The folder chooser: what it was asked, and how to answer.
    std::vector<std::string> chooserTitles;
    std::function<void(std::optional<std::string>)> chooserAnswer;
    // Set before make(): the window takes the repositories chosen on GitHub.
    bool windowTakesChosen = false;
    std::vector<std::vector<std::string>> handedToWindow;

    std::unique_ptr<SettingsWindowController> settings;

    void SetUp() override {
        OTMotion::setStillForTesting(true);
        pointed.emplace(testing_support::keepingSecretsIn(github.pointedHere(), secrets));
        github.setAnswer("/user", {{"login", "octo"}});
        // Emptied so that a code found there later was put there during the test.
        QGuiApplication::clipboard()->clear();
        others.line = "Up to date";
    }
    // The gate opens first, because waiting for the pool while a worker still sleeps would never
    // end. The window goes next, and the redirected services are restored only when no worker is
    // left to use them.
    void TearDown() override {
        gate->open();
        settings.reset();
        QThreadPool::globalInstance()->waitForDone();
        pointed.reset();
        OTMotion::setStillForTesting(std::nullopt);
    }

    // Leaves a token and a login in the store as an earlier sign-in would. Tests call this before
    // make(), so the card starts out connected.
    void signInToGitHub() {
        (void)secrets->save(GitHub::service(), "token", github.token());
        (void)secrets->save(GitHub::service(), "login", "octo");
    }

    // Wires the hooks to the fixture and shows the window. The hooks capture this, so the
    // controller must not outlive the fixture; teardown sees to that.
    QWidget* make() {
        SettingsWindowController::Hooks hooks{client};
        hooks.account.isSignedIn = [this] { return signedIn; };
        hooks.account.signIn = [this] { ++signIns; };
        hooks.account.accountEmail = [this] { return email; };
        // The account is signed out at once, but the callback is only stored, which separates the
        // change of state from the page's reaction to it.
        hooks.account.signOut = [this](std::function<void()> done) {
            signedIn = false;
            signedOut = std::move(done);
        };
        hooks.others.read = [this] {
            ++othersRead;
            return others;
        };
        hooks.others.connectVault = [this] { opened.push_back("vault"); };
        // Nothing is cloned: the repo and the target folder are written down as one string, and
        // the result is left for the test to give.
        hooks.others.bringBack = [this](const ZoruSync::GitProject& project, const std::string& folder,
                                        std::function<void(platform::Result<std::string>)> done) {
            broughtBack.push_back(project.repo + " -> " + folder);
            bringBackDone = std::move(done);
        };
        hooks.chooseFolder = [this](const std::string& title, std::function<void(std::optional<std::string>)> chosen) {
            chooserTitles.push_back(title);
            chooserAnswer = std::move(chosen);
        };
        // Left unset by default, so the page is also tested without a window to hand repositories
        // to.
        if (windowTakesChosen)
            hooks.showChosen = [this](const std::vector<GitHub::Repo>& chosen) {
                std::vector<std::string> names;
                for (const auto& repo : chosen) names.push_back(repo.fullName);
                handedToWindow.push_back(names);
            };
        hooks.open = [this](const std::string& url) { opened.push_back(url); };
        hooks.home = home.path();
        hooks.preferences = platform::inPlace().defaults;
        // The test's clock: no real waiting, and held while the test looks.
        hooks.sleep = [gate = gate, this](std::int64_t) {
            // Asked at each wait, not once at the start. With gated off, a wait returns
            // immediately; with it on, the worker stays until the gate opens.
            if (gated) gate->sleep();
        };
        settings = std::make_unique<SettingsWindowController>(
            shell::LoginItem(platform::places::configHome(), "/usr/bin/ostrel-zoru"), std::move(hooks));
        // A known position, so a later check can tell that the top edge is still at 120 after the
        // page has grown.
        settings->window()->move(100, 120);
        settings->showWindow();
        return settings->window();
    }
    QString tr(const char* en, const char* ar) const { return QString::fromUtf8(GetParam().arabic ? ar : en); }
    // The gate must be armed before the click, or the sign-in could finish before the code is
    // looked at. Two waits follow: one for the code to appear, one for the worker to be held,
    // after which the page stays still for the test.
    void connectAndShowCode() {
        gated = true;
        buttonTitled(settings->window(), tr("Connect GitHub", "اربط GitHub"))->click();
        ASSERT_TRUE(waitFor([this] { return settings->gitHub().code().has_value(); }));
        ASSERT_TRUE(waitFor([this] { return gate->someoneAsleep(); }));
    }
};

TEST_P(SettingsCards, SignedOutShowsTheSignInViewWhosePressWaitsForTheBrowser) {
    QWidget* w = make();
    auto* view = first<family::OTSignIn>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->height(), 470);
    // The hook only counts the press and signs nobody in, so the view stays in its waiting state.
    view->button()->click();
    EXPECT_EQ(signIns, 1);
    EXPECT_TRUE(view->isWaiting());
    // A rebuild (sync's news while on show) gives a fresh view, not waiting.
    platform::NotificationCenter::shared().post(ZoruSync::changedNote);
    // The new view is recognised by its address being different from the old one; the old pointer
    // is compared here but no longer followed.
    ASSERT_TRUE(waitFor([&] { return first<family::OTSignIn>(w) && first<family::OTSignIn>(w) != view; }));
    EXPECT_FALSE(first<family::OTSignIn>(w)->isWaiting());
}

TEST_P(SettingsCards, SignedInShowsWhoAndSigningOutEndsWithTheToastAndTheSignInView) {
    QWidget* w = make();
    // Hidden before the account changes, so the wait below proves that account news rebuilds the
    // page even out of sight.
    w->hide();
    signedIn = true;
    email = "ada@example.com";
    // The account's news rebuilds the page even while it is hidden.
    platform::NotificationCenter::shared().post(family::OstrelAccount::changed);
    ASSERT_TRUE(waitFor([&] { return first<family::OTSignIn>(w) == nullptr; }));
    EXPECT_TRUE(showsText(w, tr("Signed in as ", "تم تسجيل الدخول باسم ")));
    EXPECT_TRUE(showsText(w, QStringLiteral("ada@example.com")));

    // Still signed in but with no address known, for which the page has a general sentence.
    email.reset();
    settings->build();
    EXPECT_TRUE(showsText(w, tr("Signed in as your Ostrel Account", "تم تسجيل الدخول باسم حسابك في Ostrel")));

    w->show();
    buttonTitled(w, tr("Sign out", "سجّل الخروج"))->click();
    // Only shows that the hook received a callback; the toast and the sign-in view are checked
    // after it has been called.
    ASSERT_TRUE(signedOut);
    signedOut();
    EXPECT_EQ(Toast::shownText(), tr("Signed out of your Ostrel Account.", "تم تسجيل الخروج من حسابك في Ostrel."));
    EXPECT_NE(first<family::OTSignIn>(w), nullptr);
}

// Follows a whole sign-in: the code is copied and shown while the worker is held, then the gate
// opens and the connection completes.
TEST_P(SettingsCards, ConnectingShowsTheCopiedCodeThenConnectsWithAToast) {
    QWidget* w = make();
    const int before = w->height();
    connectAndShowCode();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("WDJB-MJHT"));
    ASSERT_FALSE(opened.empty());
    // GitHub's page, on the web base the client is held to.
    EXPECT_EQ(opened.back(), github.address() + "/login/device");
    QLabel* code = nullptr;
    for (QLabel* label : w->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("WDJB-MJHT") && label->isVisible()) code = label;
    ASSERT_NE(code, nullptr);
    // The accessible name spells the code out with spaces between the characters, so a screen
    // reader reads them one at a time and not as words.
    EXPECT_TRUE(code->accessibleName().contains(QStringLiteral("W D J B - M J H T")));
    // The page grew downward: the top edge stayed put.
    EXPECT_GT(w->height(), before);
    EXPECT_EQ(w->y(), 120);

    buttonTitled(w, tr("Open GitHub again", "افتح GitHub مجددًا"))->click();
    EXPECT_EQ(Toast::shownText(), tr("Code copied. Paste it on GitHub.", "نُسخ الرمز. ألصقه في GitHub."));
    // One page was opened by connecting and one by this press, which makes two.
    EXPECT_EQ(opened.size(), 2u);

    // The worker returns from its sleep, asks again and now gets the token from the emulator.
    gate->open();
    ASSERT_TRUE(waitFor([this] { return client.isConnected(); }));
    ASSERT_TRUE(waitFor([&] { return showsText(w, QStringLiteral("@octo")); }));
    EXPECT_EQ(client.token(), github.token());
    // The toast comes once the login was read, which may be after the page's rebuild.
    EXPECT_TRUE(waitFor([] { return Toast::shownText().contains(QStringLiteral("@octo")); }))
        << Toast::shownText().toStdString();
    // A code left behind after connecting would keep the card in its signing-in state.
    EXPECT_FALSE(settings->gitHub().code());
}

// One way for a sign-in to fail: what the emulator answers to the request for a code and to the
// poll after it, and the sentence expected on the card.
struct Ending {
    const char* name;
    json codeAnswer;  // null: the emulator's default code
    int codeStatus;
    json pollAnswer;
    const char* en;  // the problem shown; empty: any sentence
};

TEST_P(SettingsCards, AFailedSignInLeavesTheConnectButtonUnderItsSentence) {
    const std::vector<Ending> endings{
        {"the code request fails", {{"message", "down"}}, 500, nullptr, ""},
        {"a code that has run out", {{"device_code", "d"}, {"user_code", "ABCD-EFGH"},
                                     {"verification_uri", "https://github.invalid/login/device"},
                                     {"expires_in", 0}, {"interval", 5}},
         200, nullptr, "The code ran out. Connect again for a new one."},
        {"the user said no", nullptr, 200, {{"error", "access_denied"}}, "GitHub sign-in was cancelled."},
    };
    // One window goes through all the endings, so each press also proves that the button still
    // works after the failure before it.
    QWidget* w = make();
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // A null answer has to put a good code back explicitly, or the expired one from the row
        // before would stay in the emulator and the refusal would never be polled for.
        if (!ending.codeAnswer.is_null()) github.setCodeAnswer(ending.codeAnswer, ending.codeStatus);
        else github.setCodeAnswer({{"device_code", "device-1"}, {"user_code", "WDJB-MJHT"},
                                   {"verification_uri", "https://github.invalid/login/device"},
                                   {"expires_in", 900}, {"interval", 5}});
        if (!ending.pollAnswer.is_null()) github.setPollAnswers({ending.pollAnswer});
        buttonTitled(w, tr("Connect GitHub", "اربط GitHub"))->click();
        ASSERT_TRUE(waitFor([&] { return settings->gitHub().problem().has_value(); }));
        EXPECT_FALSE(settings->gitHub().code());
        EXPECT_FALSE(client.isConnected());
        // The exact sentence is compared in English only. In Arabic, and for rows with an empty
        // sentence, it is enough that the problem is shown on the page.
        if (*ending.en && !GetParam().arabic) {
            EXPECT_EQ(*settings->gitHub().problem(), ending.en);
        }
        EXPECT_TRUE(showsText(w, QString::fromStdString(*settings->gitHub().problem())));
        EXPECT_NE(buttonTitled(w, tr("Connect GitHub", "اربط GitHub")), nullptr);
    }
}

// The page rebuilds from a new state at any time (sync's news, the account);
// the GitHub card keeps its sign-in under way through it.
TEST_P(SettingsCards, ARebuildWhileSigningInKeepsTheCodeAndItsWait) {
    QWidget* w = make();
    connectAndShowCode();
    // Changed so that the new text proves the page was rebuilt; without it, a code still on show
    // could simply be the old page.
    others.line = "Synced a moment ago";
    settings->build();
    EXPECT_TRUE(showsText(w, QStringLiteral("Synced a moment ago")));
    EXPECT_TRUE(showsText(w, QStringLiteral("WDJB-MJHT")));
    ASSERT_NE(buttonTitled(w, tr("Open GitHub again", "افتح GitHub مجددًا")), nullptr);
    EXPECT_EQ(buttonTitled(w, tr("Connect GitHub", "اربط GitHub")), nullptr);
    // The worker that began before the rebuild finishes the sign-in, and its result must reach the
    // new page.
    gate->open();
    ASSERT_TRUE(waitFor([this] { return client.isConnected(); }));
    ASSERT_TRUE(waitFor([&] { return showsText(w, QStringLiteral("@octo")); }));
    EXPECT_FALSE(showsText(w, QStringLiteral("WDJB-MJHT")));
}

TEST_P(SettingsCards, CancellingWhileTheWaitSleepsChangesNothingWhenItReturns) {
    QWidget* w = make();
    connectAndShowCode();
    buttonTitled(w, tr("Cancel", "إلغاء"))->click();
    EXPECT_FALSE(settings->gitHub().code());
    EXPECT_NE(buttonTitled(w, tr("Connect GitHub", "اربط GitHub")), nullptr);
    gate->open();  // the emulator would grant the token now
    // Something that must not happen cannot be waited for directly. The worker is run to its end
    // first, then the event loop gets 100 ms to deliver anything it queued, and only then are the
    // checks made.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(settings->gitHub().problem());
    EXPECT_FALSE(settings->gitHub().code());
}

// Builds one repository as GitHub's API would list it. The short name is what follows the slash,
// so "octo/repo-1" gives "repo-1"; with no slash, npos + 1 wraps to 0 and the whole name is used.
json entry(const std::string& fullName) {
    return {{"full_name", fullName}, {"name", fullName.substr(fullName.find('/') + 1)},
            {"html_url", "https://github.com/" + fullName}, {"private", true}};
}

TEST_P(SettingsCards, ChosenRepositoriesAreCountedAndShownAsTags) {
    signInToGitHub();
    json twelve = json::array();
    for (int i = 1; i <= 12; ++i) twelve.push_back(entry("octo/repo-" + std::to_string(i)));
    github.addInstallation(1, twelve);
    QWidget* w = make();
    ASSERT_TRUE(waitFor([&] { return settings->gitHub().chosen() && settings->gitHub().chosen()->size() == 12; }));
    EXPECT_TRUE(showsText(w, tr("12 repositories · read-only", "١٢ مستودعًا • للقراءة فقط")))
        << texts(w).join(QStringLiteral(" | ")).toStdString();
    auto* tags = first<TagFlow>(w);
    ASSERT_NE(tags, nullptr);
    // Twelve repositories make nine pills: eight names and a last one that counts the rest, 12 - 8
    // = 4.
    ASSERT_EQ(tags->pills().size(), 9u);
    EXPECT_TRUE(showsText(tags->pills().back(), tr("+4", "+٤")));
    EXPECT_NE(buttonTitled(w, tr("Change", "غيّر")), nullptr);
    EXPECT_NE(buttonTitled(w, tr("Disconnect", "افصل")), nullptr);
}

// Choosing happens in the browser, so coming back to the window is the sign to ask GitHub again.
// The answer ends the waiting, even if the choice is the same as before.
TEST_P(SettingsCards, ComingBackWhileChoosingEndsTheChoiceOnceGitHubAnswers) {
    signInToGitHub();
    github.addInstallation(1, json::array({entry("octo/alpha")}));
    QWidget* w = make();
    ASSERT_TRUE(waitFor([&] { return settings->gitHub().chosen() && settings->gitHub().chosen()->size() == 1; }));
    EXPECT_TRUE(showsText(w, tr("1 repository · read-only", "مستودع واحد • للقراءة فقط")));
    gated = true;  // the watch sleeps until the test is done
    buttonTitled(w, tr("Change", "غيّر"))->click();
    EXPECT_TRUE(settings->gitHub().choosing());
    EXPECT_TRUE(showsText(w, tr("Waiting for your choice on GitHub…", "في انتظار اختيارك على GitHub…")));
    EXPECT_EQ(opened.back(), client.chooseRepositoriesLink());
    EXPECT_EQ(buttonTitled(w, tr("Change", "غيّر")), nullptr);

    // The watch is held in its sleep, so it is this call and not the timed check that ends the
    // waiting.
    settings->becameActive();
    ASSERT_TRUE(waitFor([&] { return !settings->gitHub().choosing(); }));
    EXPECT_TRUE(showsText(w, tr("1 repository · read-only", "مستودع واحد • للقراءة فقط")));
}

// The client here is really signed out, so if the news made the page read real state, the login
// and the three repositories would be lost.
TEST_P(SettingsCards, APreviewKeepsItsStateThroughGitHubsNews) {
    QWidget* w = make();
    SettingsWindowController::Preview preview;
    preview.email = "ada@northwind.example";
    preview.gitHub = "northwind-dev";
    preview.chosen = std::vector<GitHub::Repo>(3);
    for (std::size_t i = 0; i < 3; ++i) (*preview.chosen)[i].name = "r" + std::to_string(i);
    settings->setPreview(preview);
    platform::NotificationCenter::shared().post(GitHub::changed);
    // Time for a reaction that should not come: first the event loop runs, then the workers
    // finish, then whatever they queued is handled.
    QTest::qWait(300);
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(first<family::OTSignIn>(w), nullptr);
    EXPECT_TRUE(showsText(w, QStringLiteral("ada@northwind.example")));
    EXPECT_TRUE(showsText(w, QStringLiteral("@northwind-dev")));
    ASSERT_TRUE(settings->gitHub().chosen());
    EXPECT_EQ(settings->gitHub().chosen()->size(), 3u);
}

// A state of sync and what the card must show for it: the icon, the ink of its line, and whether a
// connect button is offered.
struct SyncState {
    const char* name;
    bool hasDestination, connected, paused;
    QString symbol;
    Ink textInk;
    bool offersConnect;
};

TEST_P(SettingsCards, TheOtherComputersCardFollowsSyncsState) {
    const std::vector<SyncState> states{
        {"no vault app", false, false, false, QStringLiteral("lock.shield"), Ink::text, false},
        {"vault app, not connected", true, false, false, QStringLiteral("lock.shield"), Ink::text, true},
        {"connected", true, true, false, QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), Ink::text, false},
        {"paused", true, true, true, QStringLiteral("pause.circle.fill"), Ink::warn, false},
    };
    QWidget* w = make();
    // The same page is rebuilt for each state, so leftovers from the one before, such as the
    // connect button, would be caught as well.
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        others.hasDestination = state.hasDestination;
        others.connected = state.connected;
        others.paused = state.paused;
        // The line is made by the app's own function, so it fits the state and can then be used to
        // find its label.
        others.line = otherComputersLine(state.hasDestination, state.connected, "Up to date");
        settings->build();
        const auto shown = symbols(w);
        EXPECT_NE(std::find(shown.begin(), shown.end(), state.symbol), shown.end());
        InkLabel* line = nullptr;
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* l = dynamic_cast<InkLabel*>(child); l && l->text() == QString::fromStdString(others.line)) line = l;
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->ink(), state.textInk);
        OTButton* connect = buttonTitled(w, tr("Connect Ostrel Vault", "اربط Ostrel Vault"));
        // Connecting is offered in one state only: the vault app is there but not yet connected.
        EXPECT_EQ(connect != nullptr, state.offersConnect);
        if (connect) {
            connect->click();
            EXPECT_EQ(opened.back(), "vault");
            EXPECT_EQ(Toast::shownText(), tr("Ostrel Vault opens and asks you once.", "يُفتح Ostrel Vault ويسألك مرة واحدة."));
        }
    }
    // With no vault app the given status is ignored: "x" goes in and the fixed sentence comes out.
    EXPECT_EQ(otherComputersLine(false, false, "x"), GetParam().arabic ? "لا يوجد Ostrel Vault على هذا الحاسوب."
                                                                        : "Ostrel Vault isn't on this computer.");
}

TEST_P(SettingsCards, SyncsNewsRebuildsOnlyAPageOnShow) {
    QWidget* w = make();
    w->hide();
    // Read after the window was built, so the reads made while building do not count.
    const int before = othersRead;
    platform::NotificationCenter::shared().post(ZoruSync::changedNote);
    QTest::qWait(100);
    EXPECT_EQ(othersRead, before);
    w->show();
    // The same news as before, now with the window on show, proves that it was the hiding that
    // held the rebuild back.
    platform::NotificationCenter::shared().post(ZoruSync::changedNote);
    ASSERT_TRUE(waitFor([&] { return othersRead > before; }));
}

// Covers a double press, a path that leaves home, and the folder chosen in its place. Entries are
// given as repo, name and path, and presses name the repo.
TEST_P(SettingsCards, BringingBackStartsOnceAndNeverWritesOutsideHome) {
    others.connected = others.hasDestination = true;
    others.missingFolders = {"~/Work/clients"};
    others.missingProjects = {{"shop", "shop", "~/Developer/shop"}, {"-o=evil", "escape", "~/../../etc/escape"}};
    QWidget* w = make();
    EXPECT_TRUE(showsText(w, QStringLiteral("~/Work/clients")));
    EXPECT_TRUE(showsText(w, tr("versions kept on another computer", "نسخه محفوظة على حاسوب آخر")));

    settings->otherComputers().bringBackPressed("shop");
    // Pressed again while the first is unfinished: the repo is already among those being brought
    // back, so no second request is made.
    settings->otherComputers().bringBackPressed("shop");
    ASSERT_EQ(broughtBack.size(), 1u);
    // The "~" of the synced path becomes this home, whatever it was on the other computer.
    EXPECT_EQ(broughtBack[0], "shop -> " + home.path() + "/Developer/shop");
    EXPECT_TRUE(settings->otherComputers().bringing().count("shop"));
    // Ends the attempt as the real hook would, which takes the repo out of the set and allows
    // another press.
    bringBackDone(platform::Result<std::string>(home.path() + "/Developer/shop"));
    EXPECT_FALSE(settings->otherComputers().bringing().count("shop"));
    EXPECT_TRUE(Toast::shownText().contains(QStringLiteral("shop"))) << Toast::shownText().toStdString();

    // A path from another computer that leaves home is refused before any
    // clone, and the user is asked where the project should go instead.
    settings->otherComputers().bringBackPressed("-o=evil");
    EXPECT_EQ(broughtBack.size(), 1u);
    // A refused project is not marked as being brought back, so its button is not stuck while the
    // chooser is open.
    EXPECT_FALSE(settings->otherComputers().bringing().count("-o=evil"));
    EXPECT_TRUE(Toast::shownText().contains(QStringLiteral("escape"))) << Toast::shownText().toStdString();
    ASSERT_EQ(chooserTitles.size(), 1u);
    EXPECT_NE(chooserTitles[0].find("escape"), std::string::npos) << chooserTitles[0];
    chooserAnswer(home.path() + "/Elsewhere");
    ASSERT_EQ(broughtBack.size(), 2u);
    // The chosen folder is the parent: the last part of the synced path is added to it, so
    // "Elsewhere" becomes "Elsewhere/escape".
    EXPECT_EQ(broughtBack[1], "-o=evil -> " + home.path() + "/Elsewhere/escape");
    EXPECT_TRUE(settings->otherComputers().bringing().count("-o=evil"));
}

// Synced places where a clone's programs would run at the next login, or
// hide, are never used without asking; a cancelled choice clones nothing.
TEST_P(SettingsCards, BringingBackIntoAStartUpFolderAsksWhereInstead) {
    others.connected = others.hasDestination = true;
    others.missingProjects = {{"hooks", "hooks", "~/.config/autostart/hooks"}, {"bin", "bin", "~/.local/bin/tools"}};
    make();
    settings->otherComputers().bringBackPressed("hooks");
    // Both paths lie inside home, so staying within home is not enough for a place to be used
    // without asking.
    EXPECT_TRUE(broughtBack.empty());
    ASSERT_EQ(chooserTitles.size(), 1u);
    EXPECT_TRUE(Toast::shownText().contains(QStringLiteral("~/.config/autostart/hooks"))) << Toast::shownText().toStdString();
    // No folder means the user cancelled: nothing is requested, and the project can be pressed
    // again.
    chooserAnswer(std::nullopt);
    EXPECT_TRUE(broughtBack.empty());
    EXPECT_TRUE(settings->otherComputers().bringing().empty());

    settings->otherComputers().bringBackPressed("bin");
    ASSERT_EQ(chooserTitles.size(), 2u);
    chooserAnswer(home.path() + "/Code");
    ASSERT_EQ(broughtBack.size(), 1u);
    // Here the name is "bin" but the path ends in "tools", which shows that the folder's name
    // comes from the path and not from the project's name.
    EXPECT_EQ(broughtBack[0], "bin -> " + home.path() + "/Code/tools");
}

// The page hands what was chosen to the window; it never reads the window's own state.
TEST_P(SettingsCards, FinishingAChoiceHandsTheRepositoriesToTheWindow) {
    signInToGitHub();
    github.addInstallation(1, json::array({entry("octo/alpha")}));
    // Must be set before make(), which decides there whether the hook exists.
    windowTakesChosen = true;
    QWidget* w = make();
    ASSERT_TRUE(waitFor([&] { return settings->gitHub().chosen() && settings->gitHub().chosen()->size() == 1; }));
    gated = true;
    buttonTitled(w, tr("Change", "غيّر"))->click();
    settings->becameActive();
    ASSERT_TRUE(waitFor([&] { return !settings->gitHub().choosing(); }));
    // One finished choice is handed over exactly once; the first reading of the repositories,
    // before Change was pressed, hands over nothing.
    ASSERT_EQ(handedToWindow.size(), 1u);
    EXPECT_EQ(handedToWindow[0], (std::vector<std::string>{"octo/alpha"}));
    EXPECT_FALSE(w->isVisible()) << "the window takes over";
}

// A preview draws the same cards but offers nothing that acts.
TEST_P(SettingsCards, APreviewOffersNoWayToConnectOrBringBack) {
    others.connected = others.hasDestination = true;
    others.missingProjects = {{"shop", "shop", "~/Developer/shop"}};
    QWidget* w = make();
    // First shown enabled with live data, so the disabled button below is known to come from the
    // preview.
    ASSERT_NE(buttonTitled(w, tr("Bring back", "أعد")), nullptr);
    EXPECT_TRUE(buttonTitled(w, tr("Bring back", "أعد"))->isEnabled());

    SettingsWindowController::Preview preview;
    preview.email = "ada@northwind.example";
    OtherComputers shown;
    // There is a destination but no connection, the very state in which a live page would offer to
    // connect.
    shown.hasDestination = true;
    shown.line = "Not connected";
    shown.missingProjects = {{"tokens", "design-tokens", "~/Developer/design-tokens"}};
    preview.others = shown;
    settings->setPreview(preview);
    EXPECT_FALSE(settings->state().live);
    EXPECT_EQ(buttonTitled(w, tr("Connect Ostrel Vault", "اربط Ostrel Vault")), nullptr);
    ASSERT_NE(buttonTitled(w, tr("Bring back", "أعد")), nullptr);
    EXPECT_FALSE(buttonTitled(w, tr("Bring back", "أعد"))->isEnabled());
    // Calls the card directly, past the disabled button, so the refusal has to hold in the card as
    // well.
    settings->otherComputers().bringBackPressed("tokens");
    EXPECT_TRUE(broughtBack.empty());

    // Taking the preview away brings the hooks' own state back, seen by the path of the project
    // they report.
    settings->setPreview(std::nullopt);
    EXPECT_TRUE(settings->state().live);
    EXPECT_TRUE(showsText(w, QStringLiteral("~/Developer/shop")));
}

// A preview stands in for the account, GitHub and sync only: this
// computer's switches show as they are stored.
TEST_P(SettingsCards, APreviewShowsThisComputersOwnSwitches) {
    const auto store = platform::inPlace().defaults;
    // Both are stored as true, so a preview that drew its switches with plain false values would
    // fail.
    Preferences::setShowsInMenuBar(*store, true);
    Preferences::setChecksWeekly(*store, true);
    QWidget* w = make();
    SettingsWindowController::Preview preview;
    preview.email = "ada@northwind.example";
    settings->setPreview(preview);
    for (const QString& name : {tr("Show in the tray", "اعرض في علبة النظام"), tr("Check every week", "افحص كل أسبوع")}) {
        SCOPED_TRACE(name.toStdString());
        OTSwitch* shown = nullptr;
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<OTSwitch*>(child); s && s->accessibleName() == name && s->isVisibleTo(w)) shown = s;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isChecked());
    }
}

// Every section heading starts on the side its language reads from, also
// "GitHub", whose Latin letters alone put it on the left of the Arabic page.
TEST_P(SettingsCards, EverySectionHeadingStartsWhereTheLanguageReadsFrom) {
    // This direction belongs to the whole application, not to one window, so it is set back at the
    // end for the tests that follow.
    QApplication::setLayoutDirection(GetParam().arabic ? Qt::RightToLeft : Qt::LeftToRight);
    QWidget* w = make();
    QApplication::processEvents();
    const QStringList names{tr("Ostrel Account", "حساب Ostrel"), QStringLiteral("GitHub"), tr("On this computer", "على هذا الحاسوب"),
                            tr("Your other computers", "حاسوباتك الأخرى")};
    int seen = 0;
    for (QWidget* child : w->findChildren<QWidget*>()) {
        auto* label = dynamic_cast<InkLabel*>(child);
        if (!label || label->ink() != Ink::text3 || !names.contains(label->accessibleName()) || !label->isVisibleTo(w)) continue;
        SCOPED_TRACE(label->accessibleName().toStdString());
        ++seen;
        // The gap is measured from the side the language starts on, the right in Arabic. Up to 3
        // is allowed; text aligned to the wrong side would leave a much larger one.
        EXPECT_LE(testing_support::gapBeforeText(label, GetParam().arabic), 3);
    }
    // Without this count the test would pass even if no heading matched and the loop checked
    // nothing.
    EXPECT_EQ(seen, 4);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Each test of this fixture runs twice, with English or Arabic at the end of its name.
INSTANTIATE_TEST_SUITE_P(BothLanguages, SettingsCards,
                         ::testing::Values(Language{"English", false}, Language{"Arabic", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The new height is the content's height plus the toolbar's and owes nothing to the old 600:
// content of 900 makes the window taller and 300 makes it shorter, while 40, 200 and the width of
// 540 stay as they were.
TEST(SettingsFrame, ARebuildKeepsTheTopEdgeAndWidth) {
    const QRect old(40, 200, 540, 600);
    EXPECT_EQ(SettingsWindowController::grownFrame(old, 900), QRect(40, 200, 540, 900 + OTWindow::toolbarHeight));
    EXPECT_EQ(SettingsWindowController::grownFrame(old, 300), QRect(40, 200, 540, 300 + OTWindow::toolbarHeight));
}

}  // namespace
