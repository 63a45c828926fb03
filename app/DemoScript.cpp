#include "app/DemoScript.h"

#include "app/shell/DemoMode.h"
#include "platform/Files.h"
#include "ui/window/Background.h"
#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "ui/kit/OT.h"
#include "ui/views/DashboardView.h"
#include "ui/views/Treemap.h"
#include "cleanup/Cleaner.h"
#include "git/GitActions.h"
#include "projects/Advice.h"
#include "ui/dialogs/Modal.h"
#include "ui/dialogs/TrashReviewView.h"

#include <QApplication>
#include <QTimer>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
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

WindowSources DemoScript::sources() {
    WindowSources s;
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
    if (flags_.shots) (void)platform::files::makeFolders(*flags_.shots);
    if (!sandbox_) return;
    shell::enterDemo(*sandbox_);

    DemoProjects sandbox = *sandbox_;
    Background::run(
        this, [sandbox]() mutable { return sandbox.make().ok(); }, [this](bool) { sandboxReady(); });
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
    main_->sourcesReady();
}

void DemoScript::firstScanDone() {
    if (!flags_.shots) return;
    steps_ = tour();
    next(0);
}

const Project* DemoScript::named(const std::string& name) const {
    for (const auto& p : main_->model().result().projects)
        if (p.name() == name) return &p;
    return nullptr;
}

std::vector<DemoScript::Step> DemoScript::tour() {
    MainWindowController* m = main_;
    auto select = [this](const std::string& name) {
        return [this, name] { main_->selectNamed(name); };
    };
    auto section = [m](Sidebar::Section s) {
        return [m, s] { m->showSection(s); };
    };
    auto shoot = [this](const std::string& name) {
        return [this, name] { shot(name); };
    };
    auto closeDialog = [m] {
        if (m->modal()) m->modal()->closeModal();
    };
    auto pressPrimary = [m] { m->pressDialogPrimary(); };
    // A dialog is up and no work is running in it.
    auto settled = [m] { return m->modal() && !m->modal()->isBusy(); };
    auto noDialog = [m] { return !m->modal(); };
    auto withProject = [this](const std::string& name, std::function<void(const Project&)> act) {
        return [this, name, act] {
            if (const Project* p = named(name)) act(*p);
        };
    };
    auto doAll = withProject("storefront-web", [m](const Project& p) {
        m->confirmDoAll(p.url, Advice::plan(p, nullptr, GitActions::pushPlan(p.url), GitActions::switchPlan(p.url)));
    });
    return {
        {1.6, [m] { m->select(std::nullopt); }},
        {1.4, shoot("overview")},
        {0.4, section(Sidebar::Section::spaceToFree)},
        {1.0, shoot("clutter")},
        {0.4, section(Sidebar::Section::storage)},
        {2.5, shoot("storage")},
        {0.4, section(Sidebar::Section::overview)},
        {0.6, [this] { shot("treemap", main_->dashboard()->treemap()); }},
        // The sample GitHub repositories that are not on this computer.
        {0.4, [m] {
             m->showSection(Sidebar::Section::github);
             m->select("github:northwind/marketing-site");
         }},
        {1.4, shoot("github-repo")},
        {0.4, [m] { m->select("github:northwind/legacy-billing"); }},
        {1.2, shoot("github-old-repo")},
        // The confirmation after repositories were chosen on GitHub.
        {0.4, [m] {
             std::vector<GitHub::Repo> chosen;
             for (const char* name : {"storefront-web", "pathfinder-rs", "brand-site", "legacy-admin", "ml-notebooks"}) {
                 GitHub::Repo repo;
                 repo.fullName = std::string("northwind/") + name;
                 repo.name = name;
                 repo.htmlURL = "https://github.com/" + repo.fullName;
                 repo.isPrivate = true;
                 chosen.push_back(repo);
             }
             m->showGitHubChosen(chosen, 2);
         }},
        {1.2, shoot("github-chosen")},
        {0.2, closeDialog, noDialog},
        {0.4, section(Sidebar::Section::overview)},
        // The detail pane of a project, and of a spare copy; their impact
        // reports are made on a worker.
        {0.4, select("storefront-web")},
        {2.5, shoot("detail")},
        {0.4, select("old-portfolio")},
        {2.5, shoot("detail-copy")},
        {0.4, doAll, settled},
        {1.2, shoot("do-all")},
        {0.2, pressPrimary, settled, 120},
        {0.4, shoot("tidied")},
        {0.2, closeDialog},
        {0.4, withProject("ml-notebooks", [m](const Project& p) { m->archiveProject(p.url); }), settled},
        {1.2, shoot("archive")},
        {0.2, pressPrimary, settled, 120},
        {0.4, shoot("archived")},
        {0.2, closeDialog},
        {0.6, withProject("storefront-web", [m](const Project& p) { m->archiveProject(p.url); }), settled},
        {1.2, shoot("archive-unpushed-warning")},
        {0.2, closeDialog},
        {0.6, [m] { m->freeAllPressed(); }, settled},
        {1.2, shoot("free-up")},
        {0.2, pressPrimary, settled, 120},
        {2.4, shoot("freed")},
        {0.2, closeDialog},
        {1.4, shoot("after-freeing")},
        {0.2, [m] { m->backUpAllPressed(); }, settled},
        {1.2, shoot("back-up")},
        {0.2, pressPrimary, settled, 120},
        {0.4, shoot("backed-up")},
        {0.2, closeDialog},
        {0.4, [m] { m->undoPressed(); }, noDialog},
        {0.6, shoot("undo")},
        {0.4, section(Sidebar::Section::trash), [m] { return m->trashItems().has_value(); }},
        {1.0, shoot("trash")},
        {0.4, [m] { m->trashView()->deletePressed(); }, settled},
        {1.0, shoot("delete-for-good")},
        {0.2, closeDialog},
        {0.4, [m] {
             m->showSection(Sidebar::Section::overview);
             m->dockerPressed();
         },
         settled},
        {1.0, shoot("docker")},
        {0.2, closeDialog},
        // Settings: only its "On this computer" page exists, so no account or
        // GitHub previews are pictured.
        {0.4, [this] {
             settings_ = openSettings ? openSettings() : nullptr;
             if (settings_) say("window: " + std::to_string(settings_->winId()));
         }},
        {1.2, [this] {
             if (settings_) shot("settings", settings_);
         }},
        {0.2, [this] {
             if (settings_) settings_->close();
             say("window: " + std::to_string(main_->window()->winId()));
         }},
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
    for (OT::Look look : {OT::Look::light, OT::Look::dark}) {
        OT::apply(look);
        QApplication::processEvents();
        const std::string file = *flags_.shots + "/" + number + "-" + name + "-" +
                                 (look == OT::Look::dark ? "dark" : "light") + "-" + (L::isArabic() ? "ar" : "en") + ".png";
        if (what->grab().save(QString::fromStdString(file), "PNG")) say("SHOT " + file);
    }
    OT::apply(OT::Look::light);
}
