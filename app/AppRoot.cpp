#include "app/AppRoot.h"

#include "app/DemoScript.h"
#include "app/settings/SettingsWindow.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "family/core/Account.h"
#include "ui/family/OTRoomKeeper.h"
#include "git/GitHub.h"
#include "git/OstrelGit.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Notifications.h"
#include "platform/Places.h"
#include "sync/AppSync.h"
#include "sync/AppSyncLocal.h"
#include "ui/kit/Kit.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/kit/Background.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/GitHubFlow.h"
#include "ui/window/MainWindowController.h"
#include "ui/window/RestoreFlow.h"
#include "ui/window/SafekeepingFlow.h"
#include "ui/window/TrashFlow.h"
#include "vault/VaultConnection.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThread>
#include <QTextEdit>
#include <QUrl>

namespace {

// The focused editable text, when it has something to undo.
bool undoFocusedText() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly()) {
        if (shell::undoRoute(true, line->isUndoAvailable()) == shell::UndoRoute::text) {
            line->undo();
            return true;
        }
        return false;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(focus); edit && !edit->isReadOnly()) {
        if (shell::undoRoute(true, edit->document()->isUndoAvailable()) == shell::UndoRoute::text) {
            edit->undo();
            return true;
        }
        return false;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain && !plain->isReadOnly()) {
        if (shell::undoRoute(true, plain->document()->isUndoAvailable()) == shell::UndoRoute::text) {
            plain->undo();
            return true;
        }
    }
    return false;
}

}  // namespace

OtherComputersSource::BringBack bringBackThrough(QObject* owner, OstrelGit::Tool tool,
                                                std::function<void(const ZoruSync::GitProject&)> broughtBack) {
    QPointer<QObject> guard(owner);
    return [guard, tool = std::move(tool), broughtBack = std::move(broughtBack)](
               const ZoruSync::GitProject& project, const std::string& folder,
               std::function<void(platform::Result<std::string>)> done) {
        // Something already there counts as back at once: nothing is cloned
        // over it, and the missing list is left to the next look.
        if (platform::files::exists(folder)) {
            done(folder);
            return;
        }
        if (!guard) return;
        Background::run(
            guard.data(),
            [tool, project, folder]() -> platform::Result<std::string> {
                if (auto made = platform::files::makeFolders(platform::files::parent(folder)); !made) return made.error();
                // The tool finds a project by its name; `repo` is the marker's
                // label, which it does not look up.
                if (auto cloned = tool.clone(project.name, folder); !cloned) return cloned.error();
                return folder;
            },
            [broughtBack, project, done](platform::Result<std::string> back) {
                if (back && broughtBack) broughtBack(project);
                done(std::move(back));
            });
    };
}

AppRoot::AppRoot(shell::LaunchFlags flags, shell::ShellServices services, platform::Services bundle,
                         std::unique_ptr<VaultDestination> vault)
    : flags_(std::move(flags)),
      services_(std::move(services)),
      bundle_(std::move(bundle)),
      shutdown_(services_),
      vault_(std::move(vault)) {
    if (vault_) {
        services_.handleVaultReply = [this](std::string_view url) { return vault_->handle(url); };
    }
    // The card reads settings sync once it runs; until then it tells whether
    // the vault app is here and connected, and offers to connect it.
    others_.read = [this] {
        OtherComputers state;
        state.hasDestination = vault_ != nullptr;
        state.connected = vault_ && vault_->isConnected();
        if (sync_) {
            state.paused = sync_->isPaused();
            state.missingFolders = sync_->missingFolders();
            state.missingProjects = sync_->missingProjects();
        }
        state.line = otherComputersLine(state.hasDestination, state.connected,
                                        sync_ ? sync_->line() : L::t("Not synced yet", "لم تتم المزامنة بعد"));
        return state;
    };
    others_.connectVault = [this] {
        if (vault_) vault_->connect([](const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); });
    };
    others_.bringBack = bringBackThrough(this, OstrelGit::Tool(bundle_), [this](const ZoruSync::GitProject& project) {
        if (sync_) sync_->broughtBack(project);
    });
    if (!flags_.demo) makeSync();
}

// A root dropped without the quit path still ends its window's work and
// sync's passes first: they write into stores and folders that its owner
// may drop right after it.
AppRoot::~AppRoot() {
    if (preferencesWatch_) platform::NotificationCenter::shared().remove(preferencesWatch_);
    if (main_) main_->stopWork();
    if (sync_) sync_->close();
    Background::finishAll();
}

// Settings sync over the app's own stores; it runs once the shell calls
// startSync (and again after each vault grant).
void AppRoot::makeSync() {
    syncState_ = std::make_unique<ZoruSync::LocalAppSyncState>(*bundle_.defaults);
    syncState_->onPreferencesApplied = [this] {
        OT::applyChosen(*bundle_.defaults);
        platform::NotificationCenter::shared().post(Preferences::changed);
    };
    ZoruSync::AppSync::Host host;
    host.post = [](std::function<void()> work) { Background::post(std::move(work)); };
    host.onMainThread = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
    host.accountEmail = [this]() -> std::optional<std::string> {
        return services_.accountEmail ? services_.accountEmail() : std::nullopt;
    };
    const family::OstrelAccount account(bundle_.secrets);
    host.loadDevice = [account] { return account.setting("syncDevice"); };
    host.saveDevice = [account](const std::string& id) { (void)account.setSetting("syncDevice", id); };
    host.onChanged = [] { platform::NotificationCenter::shared().post(ZoruSync::changedNote); };
    // Signing in with another e-mail pauses sync at once; signing out lifts it.
    host.accountChanged = family::OstrelAccount::changed;
    sync_ = std::make_unique<ZoruSync::AppSync>(*syncState_, *bundle_.defaults, platform::places::home(),
                                                std::move(host));
    services_.startSync = [this] { sync_->start(vault_.get()); };
    // Every switch change, ours or applied from another computer, is a
    // local edit to send (the engine waits for a quiet moment).
    preferencesWatch_ = platform::NotificationCenter::shared().observe(
        Preferences::changed, [this](const platform::Notification&) { sync_->changed(); });
}

void AppRoot::start() {
    auto started = shell::Startup::run(flags_, *this, services_);
    menuBarItem_ = std::move(started.menuBar);
}

bool AppRoot::quitsAfterLastWindowClosed() const {
    // An item switched on that the desktop cannot show would leave the app
    // running with nothing of it on screen.
    return shell::quitsAfterLastWindowClosed(menuBarItem_ && menuBarItem_->isShown(),
                                             Preferences::showsInMenuBar(*bundle_.defaults));
}

// The window's work is asked to stop and waited for here, while the caches it
// saves into still exist: after main returns they are destroyed.
void AppRoot::willTerminate() {
    if (main_) main_->stopWork();
    // Sync's passes may be waiting for this thread; they give up now.
    if (sync_) sync_->close();
    Background::finishAll();
    shutdown_.willTerminate();
}

void AppRoot::openLink(const QString& link) {
    shell::openLink(link.toStdString(), services_, *this, platform::Clock::now());
}

void AppRoot::reopen() {
    if (main_ && !main_->window()->isVisible()) main_->showWindow();
    activate();
}

// --- Start-up steps ---

void AppRoot::registerFonts() {
    OTType::registerFonts();
    OTType::pinFonts();
}

// "--light"/"--dark", else the stored choice, else the desktop's look; and
// motion reduced when the app's settings say so.
void AppRoot::applyAppearance() {
    OT::applyChosen(*bundle_.defaults);
    OTMotion::readStillFrom(bundle_.defaults);
}

void AppRoot::installLinkHandler() {
    // Links reach the app as arguments: the first start's own, and those a
    // later start forwards over the single-instance socket (main.cpp).
}

void AppRoot::buildMenu() {
    // The app's own four menus, on the kit's items: its shortcuts serve every
    // window, and editing and window items reach the focus or the active window.
    menuBar_ = new QMenuBar;
    const auto menus = shell::mainMenu(AppConfig::appName,
                                       services_.updateMenuTitle ? services_.updateMenuTitle() : std::nullopt);
    for (const auto& spec : menus) {
        QList<QAction*> items;
        for (const auto& entry : spec.entries) {
            if (entry.separator) {
                items << nullptr;
                continue;
            }
            const auto what = entry.action;
            const QString key = entry.key ? QString(QChar(QLatin1Char(entry.key))) : QString();
            QAction* action = OTMainMenu::item(qs(entry.title), key, OTMainMenu::command, [this, what] { perform(what); });
            if (what == shell::MenuAction::signInOrOut) accountAction_ = action;
            items << action;
        }
        QMenu* menu = OTMainMenu::menu(qs(spec.title), items, menuBar_);
        menuBar_->addMenu(menu);
        // The account item follows sign-in each time its menu opens.
        if (accountAction_ && items.contains(accountAction_))
            connect(menu, &QMenu::aboutToShow, this,
                    [this] { accountAction_->setText(qs(shell::signInOrOutTitle(services_.signedIn()))); });
    }
}

void AppRoot::makeAndShowMainWindow() {
    // Demo or real is decided here, once, by the sources the window gets.
    if (flags_.demo) demo_ = std::make_unique<DemoScript>(flags_);
    WindowSources sources = demo_ ? demo_->sources(bundle_) : WindowSources::system(bundle_);
    if (vault_) {
        sources.vault = vault_.get();
        sources.openVaultLink = [](const std::string& link) { QDesktopServices::openUrl(QUrl(qs(link))); };
    }
    sources.sync = sync_.get();
    if (sync_) sources.syncNotes = sync_->notes();
    main_ = std::make_unique<MainWindowController>(std::move(sources));
    main_->setMenuBar(menuBar_);
    main_->setOpenSettings([this] { openSettings(); });
    // Kept clear of the screen columns the family's other apps claim. Not
    // while the demo takes its pictures: those show the window at its
    // opening size, larger than the offscreen screen they are taken on.
    if (!flags_.shots)
        family::AppRoom::manage(main_->window(), family::OTRoomScreens::Claims::family(bundle_.familySuite));
    main_->setOnWindowClosed([this] {
        if (quitsAfterLastWindowClosed()) QApplication::quit();
    });
    if (services_.reportToBar)
        main_->setReportToBar([this](bool working, std::optional<std::string> text, std::optional<double> progress) {
            services_.reportToBar(working ? shell::BarState::working : shell::BarState::idle, std::move(text),
                                  progress);
        });
    main_->showWindow();
}

void AppRoot::activate() {
    if (!main_) return;
    main_->window()->raise();
    main_->window()->activateWindow();
}

void AppRoot::setOnSummary(std::function<void(std::int64_t, int)> hook) { main_->setOnSummary(std::move(hook)); }
void AppRoot::setOnScanned(std::function<void()> hook) { main_->setOnScanned(std::move(hook)); }

std::optional<std::int64_t> AppRoot::currentClutterSize() {
    if (!main_) return std::nullopt;
    return main_->model().result().clutterSize();
}

bool AppRoot::runDemoIfAsked() {
    if (!demo_) return false;
    demo_->openSettings = [this]() -> QWidget* {
        openSettings();
        return settings_ ? settings_->window() : nullptr;
    };
    demo_->previewSettings = [this](std::optional<SettingsWindowController::Preview> preview) {
        if (settings_) settings_->setPreview(std::move(preview));
    };
    demo_->run(*main_);
    return true;
}

void AppRoot::startScan() { main_->scan().start(); }
void AppRoot::offerRestoreIfNew() { main_->restore().offerIfNew(); }

// --- Links ---

void AppRoot::showMainWindow() {
    main_->showWindow();
    activate();
}

// The vault app granted access: a waiting move goes on, sync starts and the
// restore offer follows.
void AppRoot::vaultConnected() {
    main_->showWindow();
    main_->freeUp().vaultConnected();
    if (sync_) sync_->start(vault_.get());
    main_->restore().offerIfNew();
}
void AppRoot::backUpUnpushed() { main_->safekeeping().backUpUnpushed(); }

void AppRoot::openSettings() {
    if (!settings_) {
        SettingsWindowController::Hooks hooks{GitHub::Client(bundle_)};
        hooks.account = services_;
        // Read through this root, so a source set later is the one used.
        hooks.others.read = [this] { return others_.read ? others_.read() : OtherComputers{}; };
        hooks.others.connectVault = [this] {
            if (others_.connectVault) others_.connectVault();
        };
        if (others_.bringBack) hooks.others.bringBack = others_.bringBack;
        // The window counts what is not on this computer from its own projects.
        hooks.showChosen = [this](const std::vector<GitHub::Repo>& chosen) {
            if (!main_) return;
            main_->showWindow();
            int notHere = 0;
            for (const auto& repo : chosen)
                if (!GitHub::isCloned(repo, main_->model().result().projects)) ++notHere;
            main_->gitHub().showChosen(chosen, notHere);
        };
        hooks.open = [](const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); };
        hooks.home = platform::places::home();
        hooks.preferences = bundle_.defaults;
        hooks.room = family::OTRoomScreens::Claims::family(bundle_.familySuite);
        settings_ = std::make_unique<SettingsWindowController>(
            shell::LoginItem(platform::places::configHome(), QCoreApplication::applicationFilePath().toStdString()),
            std::move(hooks));
    }
    settings_->showWindow();
}

void AppRoot::toast(const std::string& text, bool overSettings) {
    Toast::show(text, "checkmark.circle.fill", overSettings && settings_ ? settings_->window() : nullptr);
}

// --- Menu actions ---

void AppRoot::perform(shell::MenuAction action) {
    using A = shell::MenuAction;
    switch (action) {
    case A::about: OTMainMenu::about(qs(std::string(AppConfig::appName))); break;
    case A::checkForUpdates: if (services_.checkForUpdates) services_.checkForUpdates(); break;
    case A::settings: openSettings(); break;
    case A::signInOrOut:
        if (!services_.signedIn()) {
            if (services_.signIn) services_.signIn();
        } else if (services_.signOut) {
            services_.signOut([] { Toast::show(L::t("Signed out", "تم تسجيل الخروج")); });
        }
        break;
    case A::contact: contact(); break;
    case A::hide: OTMainMenu::perform(OTMainMenu::Standard::hide); break;
    case A::quit: QApplication::quit(); break;
    case A::addFolder: main_->scan().chooseFolders(); break;
    case A::rescan: main_->scan().start(); break;
    case A::freeUp: main_->freeUp().freeAll(); break;
    case A::backUp: main_->safekeeping().backUpAll(); break;
    case A::closeWindow: OTMainMenu::perform(OTMainMenu::Standard::close); break;
    case A::undo: undo(); break;
    case A::cut: OTMainMenu::perform(OTMainMenu::Standard::cut); break;
    case A::copy: OTMainMenu::perform(OTMainMenu::Standard::copy); break;
    case A::paste: OTMainMenu::perform(OTMainMenu::Standard::paste); break;
    case A::selectAll: OTMainMenu::perform(OTMainMenu::Standard::selectAll); break;
    case A::find: main_->focusSearch(); break;
    case A::minimize: OTMainMenu::perform(OTMainMenu::Standard::minimise); break;
    case A::zoom: OTMainMenu::perform(OTMainMenu::Standard::zoom); break;
    }
}

void AppRoot::undo() {
    if (undoFocusedText()) return;
    main_->trash().undo();
}

void AppRoot::contact() {
    QDesktopServices::openUrl(QUrl(qs(AppConfig::website(*bundle_.defaults) + "/contact")));
}
