#include "app/DemoScript.h"

#include "app/TrayIcon.h"
#include "app/UpdateController.h"
#include "app/shell/DemoMode.h"
#include "app/shell/DemoVersions.h"
#include "app/shell/MenuBarModel.h"
#include "cleanup/Cleaner.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "git/OstrelGit.h"
#include "language/L.h"
#include "platform/Files.h"
#include "ui/detail/DetailPanel.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTAlert.h"
#include "ui/versions/VersionsFlow.h"
#include "ui/versions/Working.h"
#include "ui/views/DashboardView.h"
#include "ui/views/TopBar.h"
#include "ui/views/Treemap.h"
#include "ui/kit/Background.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/window/MainWindowController.h"
#include "ui/window/RestoreFlow.h"
#include "ui/window/SafekeepingFlow.h"
#include "ui/window/TrashFlow.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/GitHubFlow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Docker's leftovers as the demo tells them: asked and cleared on workers.
class DemoDocker {
public:
    std::optional<Docker::Leftovers> leftovers() {
        std::lock_guard lock(mutex_);
        return leftovers_;
    }
    bool clear() {
        std::lock_guard lock(mutex_);
        leftovers_ = Docker::Leftovers{0, 0};
        return true;
    }

private:
    std::mutex mutex_;
    Docker::Leftovers leftovers_{1'830'000'000, 640'000'000};
};

}  // namespace

DemoScript::DemoScript(shell::LaunchFlags flags) : flags_(std::move(flags)) {}

DemoScript::~DemoScript() {
    if (sandbox_) (void)platform::files::removeTree(sandbox_->base());
}

WindowSources DemoScript::sources(const platform::Services& services) {
    WindowSources s{GitHub::Client(services), OstrelGit::Tool(services)};
    s.processes = services.processes;
    versions_ = s.versions;
    s.defaults = defaults_ = services.defaults;
    s.trash = Journal::trasherOf(services);
    s.preparing = true;  // until the sandbox is built
    s.roots = [] { return std::vector<std::string>{}; };
    s.derivedData = [] { return std::string(); };
    auto base = DemoProjects::makeBase();
    if (!base) {
        say("DEMO failed: " + base.error().message);
        return s;
    }
    sandbox_ = *base;
    const DemoProjects& sandbox = *sandbox_;
    // The stores of the bundle the demo enters once it runs: its own
    // settings file and its folder in place of the Trash.
    const platform::Services demo = shell::demoServices(sandbox);
    s.defaults = defaults_ = demo.defaults;
    s.trash = demo.trash;
    s.roots = [roots = sandbox.roots()] { return roots; };
    s.derivedData = [derived = sandbox.derivedData()] { return derived; };
    s.toolCaches = false;
    s.keepsRecords = false;
    s.notice = shell::quitHint();
    // Docker's sample leftovers, gone once cleared.
    auto docker = std::make_shared<DemoDocker>();
    s.docker = [docker](std::stop_token) { return docker->leftovers(); };
    s.clearDocker = [docker] { return docker->clear(); };
    // The sandbox's folders are its own: no program holds them, and its
    // worktrees are all pushed.
    s.reason = [](const Clutter& c) {
        if (c.kind == Clutter::Kind::worktree) return L::t("Saved on GitHub, branch checked", "محفوظ على GitHub، والفرع مفحوص");
        return Cleaner::reason(c);
    };
    s.savedFolder = sandbox.saved();
    s.gitHubRepos = DemoProjects::gitHubRepos(platform::Clock::now());
    s.storageFigures = [](StorageFacts& facts) {
        facts.gitHub = GitHub::Account{"northwind", std::string("free")};
        facts.gitHubRepos = 5;
        facts.gitHubSize = 1'240'000'000;
        facts.docker = 17'200'000'000;
    };
    return s;
}

void DemoScript::run(MainWindowController& main) {
    main_ = &main;
    // The demo has no tray; the figures it would show are kept for its picture.
    main.setOnSummary([this](std::int64_t free, int onlyHere) { summary_ = {free, onlyHere}; });
    if (flags_.shots) (void)platform::files::makeFolders(*flags_.shots);
    if (!sandbox_) return;
    shell::enterDemo(*sandbox_);

    DemoProjects sandbox = *sandbox_;
    Background::run(
        this, [sandbox, tool = *versions_]() mutable { return sandbox.make(tool).ok(); },
        [this](bool) { sandboxReady(); });
}

void DemoScript::sandboxReady() {
    say("window: " + std::to_string(main_->window()->winId()));
    say("DEMO projects in " + sandbox_->base());
    // Only the first finished scan starts the tour; a rescan does not.
    main_->setOnScanned([this] {
        DemoScript* self = this;  // the hook is gone after the next line
        self->main_->setOnScanned(nullptr);
        self->firstScanDone();
    });
    main_->scan().sourcesReady();
}

void DemoScript::firstScanDone() {
    if (!flags_.shots) return;
    // The pictures show the window as it opens on a usual screen, whatever
    // screen they are taken on (the offscreen one is 800x600); the tour's
    // last pictures show it at its smallest. "--size" asks for another size.
    main_->window()->resize(flags_.size ? QSize(flags_.size->width, flags_.size->height)
                                        : MainWindowController::startSize());
    steps_ = tour();
    next(0);
}

const Project* DemoScript::named(const std::string& name) const {
    for (const auto& p : main_->model().result().projects)
        if (p.name() == name) return &p;
    return nullptr;
}

// The repositories chosen on GitHub in the pictures, none cloned here.
std::vector<GitHub::Repo> DemoScript::sampleRepos() {
    std::vector<GitHub::Repo> repos;
    for (const char* name : {"storefront-web", "pathfinder-rs", "brand-site", "legacy-admin", "ml-notebooks"}) {
        GitHub::Repo repo;
        repo.fullName = std::string("northwind/") + name;
        repo.name = name;
        repo.htmlURL = "https://github.com/" + repo.fullName;
        repo.isPrivate = true;
        repos.push_back(repo);
    }
    return repos;
}

std::vector<DemoScript::Step> DemoScript::tour() {
    using Filter = MainWindowController::Filter;
    MainWindowController* m = main_;
    // A project of the scan by name; a name the scan lacks selects nothing.
    auto select = [m](const std::string& name) {
        return [m, name] { m->selectNamed(name); };
    };
    auto section = [m](Sidebar::Section s) {
        return [m, s] { m->showSection(s); };
    };
    auto shoot = [this](const std::string& name) {
        return [this, name] { shot(name); };
    };
    auto closeDialog = [m] {
        if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
    };
    auto pressPrimary = [m] { m->dialogs().pressPrimary(); };
    auto report = [m] { m->scrollToReport(); };
    // A dialog is up and no work is running in it.
    auto settled = [m] { return m->dialogs().modal() && !m->dialogs().modal()->isBusy(); };
    auto noDialog = [m] { return !m->dialogs().modal(); };
    // The selected project's impact report has been read (on a worker).
    auto reportIn = [m] {
        const auto& key = m->model().selected();
        return key && m->model().reports().count(*key) > 0;
    };
    // The vault move's busy form while it is pictured.
    auto moving = std::make_shared<DialogHost::Busy>();
    auto withProject = [this](const std::string& name, std::function<void(const Project&)> act) {
        return [this, name, act] {
            if (const Project* p = named(name)) act(*p);
        };
    };
    auto archive = [m, withProject](const std::string& name) {
        return withProject(name, [m](const Project& p) { m->safekeeping().archiveProject(p.url); });
    };
    std::vector<Step> steps{
        // A project's suggestions, and the road of tidying it with "Do all".
        {1.6, select("storefront-web"), reportIn},
        {1.4, shoot("overview")},
        {0.4, select("storefront-web"), reportIn},
        {2.6, shoot("suggestions")},
        {0.4, [m] { m->pressDoAll(); }, settled},
        {1.2, shoot("do-all")},
        {0.2, pressPrimary, settled, 120},
        {5.0, shoot("tidied")},
        {0.2, closeDialog, noDialog},
        {2.5, select("storefront-web"), reportIn},
        {1.6, shoot("after-tidy")},
        {0.4, select("api-gateway"), reportIn},
        {1.2, shoot("git-check-up")},
        // Impact reports: of a busy project, of an old one, of a spare copy.
        {0.4, select("storefront-web"), reportIn},
        {1.6, report},
        {0.8, shoot("impact-report")},
        {0.4, select("ml-notebooks"), reportIn},
        {1.6, report},
        {0.8, shoot("impact-report-old-project")},
        {0.4, select("old-portfolio"), reportIn},
        {2.5, shoot("detail-copy")},
        // The sample GitHub repositories that are not on this computer.
        {0.4, [m] {
             m->setFilter(Filter::github);
             m->select("github:northwind/marketing-site");
         }},
        {1.4, shoot("github-repo")},
        {0.4, [m] {
             m->select("github:northwind/legacy-billing");
             m->scrollToReport();
         }},
        {1.2, shoot("github-old-repo")},
        {0.4, [m] { m->setFilter(Filter::notBackedUp); }},
        {1.4, shoot("not-backed-up")},
        // The other places of the sidebar, and the overview's map.
        {0.4, section(Sidebar::Section::spaceToFree)},
        {1.0, shoot("clutter")},
        {0.4, section(Sidebar::Section::storage)},
        {2.5, shoot("storage")},
        {0.4, [m] {
             m->setFilter(Filter::all);
             m->select(std::nullopt);
         }},
        {0.6, [this] { shot("treemap", main_->dashboard()->treemap()); }},
        // Archiving, freeing up, backing up and undoing.
        {0.4, select("ml-notebooks")},
        {1.0, archive("ml-notebooks"), settled},
        {1.2, shoot("archive")},
        {0.2, pressPrimary, settled, 120},
        {4.0, shoot("archived")},
        {0.2, closeDialog, noDialog},
        {0.6, [select, archive] {
             select("storefront-web")();
             archive("storefront-web")();
         },
         settled},
        {1.2, shoot("archive-unpushed-warning")},
        {0.2, closeDialog, noDialog},
        {0.6, [m] { m->freeUp().freeAll(); }, settled},
        {1.2, shoot("free-up")},
        {0.2, pressPrimary, settled, 120},
        {2.4, shoot("freed")},
        {0.2, closeDialog, noDialog},
        {1.4, shoot("after-freeing")},
        {0.2, [m] { m->safekeeping().backUpAll(); }, settled},
        {1.2, shoot("back-up")},
        {0.2, pressPrimary, settled, 120},
        {4.0, shoot("backed-up")},
        {0.2, closeDialog, noDialog},
        {0.4, [m] { m->trash().undo(); }, noDialog},
        {2.6, shoot("undo")},
        // The Trash place, and Docker's leftovers.
        {0.4, section(Sidebar::Section::trash), [m] { return m->trash().items().has_value(); }},
        {1.0, shoot("trash")},
        {0.4, [m] { m->trashView()->deletePressed(); }, settled},
        {1.0, shoot("delete-for-good")},
        {0.2, closeDialog, noDialog},
        // Back from the Trash the list would select its first row; the
        // pictures that follow keep to the tour's project.
        {0.4, [m] {
             m->setFilter(Filter::all);
             m->selectNamed("storefront-web");
             m->freeUp().dockerPressed();
         },
         settled},
        {1.0, shoot("docker")},
        {0.2, closeDialog, noDialog},
        // The vault's screens and the restore offer: demo mode has no vault,
        // so each screen is filled with the sample projects' folders.
        {0.4, [m] {
             auto* body = new DialogBody;
             m->freeUp().showVaultWaiting(body, m->dialogs().present(body));
         }},
        {1.0, shoot("vault-approve")},
        {0.2, closeDialog, noDialog},
        {0.4, [m, moving] {
             auto* body = new DialogBody;
             *moving = m->dialogs().startBusy(m->dialogs().present(body), body, m->freeUp().vaultMovingForm());
             moving->say(std::nullopt, 0.45);
         }},
        {1.0, shoot("vault-moving")},
        {0.2, [moving, closeDialog] {
             if (moving->finish) moving->finish();
             closeDialog();
         },
         noDialog},
        {0.4, [m] {
             auto* body = new DialogBody;
             VaultMove::Outcome outcome;
             outcome.saved = {"node_modules", ".next"};
             outcome.bytes = 734'003'200;
             m->freeUp().showVaultMoved(outcome, body, m->dialogs().present(body));
         }},
        {1.2, shoot("vault-moved")},
        {0.2, closeDialog, noDialog},
        {0.4, [m] {
             auto* body = new DialogBody;
             m->freeUp().showVaultFailed(VaultMove::didNotMatch("node_modules").message, body, m->dialogs().present(body));
         }},
        {1.0, shoot("vault-failed")},
        {0.2, closeDialog, noDialog},
        {0.4, [m] {
             ZoruSync::RestoreSummary offer;
             offer.settings = 3;
             offer.folders = 2;
             offer.missingFolders = {"~/Clients"};
             offer.projects = 1;
             offer.missingProjects = {{"brand-site", "brand-site", "~/Projects/brand-site"}};
             offer.historyDays = 14;
             m->restore().show({}, offer);
         }},
        {1.2, shoot("restore-offer")},
        {0.2, closeDialog, noDialog},
        // Settings: signed out as it is, then fixed previews of GitHub's
        // states and of the other computers.
        {0.4, [this] {
             settings_ = openSettings ? openSettings() : nullptr;
             if (settings_) say("window: " + std::to_string(settings_->winId()));
         }},
        // Long enough for the sign-in view's entrance to settle.
        {2.4, [this] {
             if (settings_) shot("settings", settingsPage());
         }},
        {0.2, [this] { settingsPreview(true, false, false); }},
        {1.0, [this] {
             if (settings_) shot("settings-github-code", settingsPage());
         }},
        {0.2, [this] { settingsPreview(false, true, false); }},
        {1.0, [this] {
             if (settings_) shot("settings-github-connected", settingsPage());
         }},
        {0.2, [this] { settingsPreview(false, false, true); }},
        {1.0, [this] {
             if (settings_) shot("settings-github-chosen", settingsPage());
         }},
        {0.2, [this] { settingsPreview(false, true, false, true); }},
        {1.0, [this] {
             if (settings_) shot("settings-other-computers", settingsPage());
         }},
        // Leaving Settings: the confirmation after repositories were chosen on GitHub.
        {0.2, [this, m] {
             if (previewSettings) previewSettings(std::nullopt);
             if (settings_) settings_->close();
             say("window: " + std::to_string(main_->window()->winId()));
             m->gitHub().showChosen(sampleRepos(), 2);
         }},
        {1.2, shoot("github-chosen")},
        {0.2, closeDialog, noDialog},
    };
    // The versions screens, on the design-tokens versions the sandbox keeps
    // in the vault on this computer; without one there are no versions to show.
    if (versions_ && shell::keepsVersions(versions_->environment())) {
        auto inDialog = [m](const char* name) {
            return [m, name] { return m->dialogs().modal() && !m->dialogs().modal()->isBusy() && m->dialogs().modal()->findChild<QWidget*>(QString::fromLatin1(name)); };
        };
        auto jobDone = [m] {
            if (!m->dialogs().modal() || m->dialogs().modal()->isBusy()) return false;
            auto* working = m->dialogs().modal()->findChild<WorkingView*>();
            return !working || working->tileShown();
        };
        auto cardRead = [m] {
            QWidget* box = m->detail()->versionsBox();
            return box && box->findChild<QWidget*>(QStringLiteral("versions.buttons"));
        };
        const std::vector<Step> versions{
            {0.2, [m, this] {
                 if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
                 main_->selectNamed("design-tokens");
             },
             cardRead},
            {0.4, [m] {
                 // The card sits in the page's last section.
                 m->detail()->finishPage();
                 if (QWidget* box = m->detail()->versionsBox()) m->detail()->scroll()->ensureWidgetVisible(box, 0, 160);
             }},
            {3.5, shoot("versions")},
            {0.2, withProject("design-tokens", [m](const Project& p) { m->versions().showHistory(p); }), inDialog("versions.here")},
            {2.0, shoot("history")},
            {0.2, withProject("design-tokens", [m](const Project& p) {
                 if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
                 m->versions().saveVersion(p);
             })},
            {0.8, pressPrimary, jobDone, 120},
            {3.5, shoot("saved-version")},
            {0.2, withProject("design-tokens", [m](const Project& p) {
                 if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
                 (void)platform::files::writeAtomically(p.url + "/radius.js", "export const radius = { s: 6, m: 12 }\n");
                 (void)platform::files::writeAtomically(p.url + "/motion.js", "/* motion */\n");
                 m->versions().showCompare(p);
             }),
             inDialog("dialog.primary")},
            {2.0, shoot("compare")},
            {0.2, withProject("design-tokens", [m](const Project& p) { m->versions().showHistory(p); }), inDialog("versions.goBack")},
            {0.4, [m] {
                 // The oldest version listed.
                 const auto backs = m->dialogs().modal()->findChildren<QAbstractButton*>(QStringLiteral("versions.goBack"));
                 if (!backs.isEmpty()) backs.back()->click();
             },
             inDialog("dialog.primary")},
            {1.0, shoot("go-back")},
            {0.2, pressPrimary, jobDone, 120},
            {1.0, shoot("went-back")},
            {0.2, withProject("pathfinder-rs", [m](const Project& p) {
                 if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
                 m->versions().startVersions(p);
             })},
            {1.0, shoot("start-versions")},
            {0.2, pressPrimary, jobDone, 120},
            {1.0, shoot("started")},
            {0.2, withProject("TidyNotes", [m](const Project& p) {
                 if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
                 m->versions().linkVersions(p);
             })},
            {1.0, shoot("link-versions")},
            {0.2, withProject("storefront-web", [m](const Project& p) {
                 if (m->dialogs().modal()) m->dialogs().modal()->closeModal();
                 m->versions().migrateFromGitHub(p);
             }),
             inDialog("versions.repository")},
            {2.0, shoot("move-from-github")},
            {0.2, closeDialog},
        };
        steps.insert(steps.end(), versions.begin(), versions.end());
    }
    const std::vector<Step> pictures{
        // The tray's menu and the update windows, pictured on their own: the
        // demo shows no tray and asks no feed.
        {0.4, [this] { picture(trayMenu()); }},
        {0.6, [this] { shot("tray-menu", pictured_); }},
        {0.2, [this] { picture(UpdateController::makeAlertBox(update::offer(sampleUpdate(), appVersion())).release()); }},
        {0.6, [this] { shot("update-offer", pictured_); }},
        {0.2, [this] { picture(UpdateController::makeProgressWindow()); }},
        {0.6, [this] { shot("update-progress", pictured_); }},
        {0.2, [this] {
             const update::Failure notSigned{update::FailureKind::notSigned, {}};
             picture(UpdateController::makeAlertBox(
                         {update::failureTitle(), update::failureText(notSigned), {update::okTitle()}})
                         .release());
         }},
        {0.6, [this] { shot("update-failed", pictured_); }},
        {0.2, [this] { picture(nullptr); }},
    };
    steps.insert(steps.end(), pictures.begin(), pictures.end());
    const std::vector<Step> smallest{
        // The window at its smallest: the overview, a project's page and the storage page.
        {0.4, [m] {
             m->window()->resize(m->window()->minimumSize());
             m->showSection(Sidebar::Section::overview);
             m->select(std::nullopt);
         }},
        {1.0, shoot("smallest-overview")},
        {0.4, select("storefront-web")},
        {2.0, shoot("smallest-detail")},
        {0.4, section(Sidebar::Section::storage)},
        {2.0, shoot("smallest-storage")},
        {0.4, section(Sidebar::Section::overview)},
    };
    steps.insert(steps.end(), smallest.begin(), smallest.end());
    const std::vector<Step> emptyList{
        // The list's empty state at the smallest size: a search that matches no project.
        {0.4, [m] { m->topBar()->searchField()->setText(QStringLiteral("payments-api")); }},
        {1.0, shoot("smallest-no-matches")},
        {0.2, [m] { m->topBar()->searchField()->clear(); }},
    };
    steps.insert(steps.end(), emptyList.begin(), emptyList.end());
    return steps;
}

// The Settings window's whole page, also the part a short screen scrolls away.
QWidget* DemoScript::settingsPage() const {
    auto* scroll = settings_ ? settings_->findChild<QScrollArea*>() : nullptr;
    return scroll && scroll->widget() ? scroll->widget() : settings_.data();
}

void DemoScript::settingsPreview(bool code, bool connected, bool chosen, bool others) {
    if (!previewSettings) return;
    SettingsWindowController::Preview preview;
    preview.email = "ada@northwind.example";
    if (connected || chosen) preview.gitHub = "northwind-dev";
    if (code)
        preview.code = GitHub::DeviceCode{"demo-device-code", "WDJB-MJHT", "https://github.com/login/device",
                                          std::chrono::seconds(5), std::chrono::seconds(900)};
    if (chosen) preview.chosen = sampleRepos();
    if (others) {
        OtherComputers state;
        state.connected = true;
        state.hasDestination = true;
        state.line = L::t("Up to date", "محدَّث");
        state.missingFolders = {"~/Work/clients"};
        state.missingProjects = {{"design-tokens", "design-tokens", "~/Developer/design-tokens"},
                                 {"field-notes", "field-notes", "~/Documents/field-notes"}};
        preview.others = state;
    }
    previewSettings(preview);
}

QWidget* DemoScript::trayMenu() const {
    shell::MenuBarModel model([] { return platform::Clock::now(); });
    model.update(summary_.first, summary_.second);
    auto* menu = new QMenu;
    TrayIcon::fillMenu(*menu, model.menu(Preferences::lastScan(*defaults_), Preferences::checksWeekly(*defaults_)),
                       [](shell::MenuBarAction) {});
    return menu;
}

update::AppVersion DemoScript::appVersion() {
    return {std::string(AppConfig::appName), QCoreApplication::applicationVersion().toStdString(), "0"};
}

// A sample offer of the next major version, without notes.
update::Feed DemoScript::sampleUpdate() {
    update::Feed feed;
    feed.version = std::to_string(std::atoi(appVersion().version.c_str()) + 1) + ".0";
    return feed;
}

void DemoScript::picture(QWidget* widget) {
    if (pictured_) pictured_->close();
    pictured_ = widget;
    if (!widget) return;
    widget->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->popup(main_->window()->geometry().topLeft() + QPoint(60, 60));
        return;
    }
    widget->show();
    widget->raise();
}

void DemoScript::next(std::size_t index) {
    if (index >= steps_.size()) {
        OT::apply(OT::Look::system);
        if (flags_.quit) {
            say("DEMO done");
            QApplication::quit();
        }
        return;
    }
    const Step& step = steps_[index];
    QTimer::singleShot(static_cast<int>(step.delay * 1000), this, [this, index] {
        if (steps_[index].action) steps_[index].action();
        waitThenNext(index, 0);
    });
}

void DemoScript::waitThenNext(std::size_t index, double waited) {
    const Step& step = steps_[index];
    if (!step.ready || step.ready() || waited >= step.patience) {
        next(index + 1);
        return;
    }
    QTimer::singleShot(100, this, [this, index, waited] { waitThenNext(index, waited + 0.1); });
}

void DemoScript::shot(const std::string& name, QWidget* target) {
    if (!flags_.shots) return;
    ++count_;
    const std::string number = (count_ < 10 ? "0" : "") + std::to_string(count_);
    QWidget* what = target ? target : main_->window();
    // The project page comes in a section at a time; a picture shows it whole
    // rather than however far it had come.
    if (!target && main_->detail()) main_->detail()->finishPage();
    for (OT::Look look : {OT::Look::light, OT::Look::dark}) {
        OT::apply(look);
        // A menu is a window of its own and takes no look from the app: the
        // tray's is drawn in the desktop's colours, pictured here as a
        // desktop of each look would draw it.
        if (auto* menu = qobject_cast<QMenu*>(what)) {
            QPalette palette = main_->window()->palette();
            // Its lines of information are dimmed, and not embossed.
            const QColor dim = OT::text3().in(main_->window());
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(QPalette::Disabled, role, dim);
            palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
            menu->setPalette(palette);
        }
        QApplication::processEvents();
        const std::string file = *flags_.shots + "/" + number + "-" + name + "-" +
                                 (look == OT::Look::dark ? "dark" : "light") + "-" + (L::isArabic() ? "ar" : "en") + ".png";
        if (what->grab().save(QString::fromStdString(file), "PNG")) say("SHOT " + file);
    }
    OT::apply(OT::Look::light);
}
