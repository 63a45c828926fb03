// The list in the middle of the window: rows for the projects of the chosen
// place, narrowed by the search, in the filter's order, with GitHub rows and
// the empty state; and the switches between sidebar places.

#include "ui/window/MainWindowController.h"
#include "ui/window/SafekeepingFlow.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/TrashFlow.h"
#include "ui/window/StorageLoader.h"
#include "ui/window/ScanRunner.h"

#include "language/L.h"
#include "platform/Places.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTWindow.h"
#include "ui/views/DashboardView.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/RowList.h"
#include "ui/views/Sidebar.h"
#include "ui/views/Theme.h"
#include "ui/views/TopBar.h"
#include "ui/window/NaturalOrder.h"
#include "ui/dialogs/rules/FreeUpModel.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

std::vector<Project> MainWindowController::everything() const { return model_.catalog()->entries; }

std::vector<Project> MainWindowController::listedProjects() const { return model_.listedProjects(); }

void MainWindowController::refreshList(bool animated) {
    const WindowModel::Listed& listed = model_.list();
    const auto catalog = listed.catalog;
    const std::int64_t largest = ProjectList::largestClutter(*catalog, listed.rows);
    QPointer<MainWindowController> self(this);
    // Rows are made as they come into view; `make` runs later too, so it
    // holds its own copies rather than this refresh's locals.
    auto rows = std::make_shared<std::vector<std::size_t>>(listed.rows);
    auto repoList = std::make_shared<std::vector<GitHub::Repo>>(listed.repos);
    RowList::Make make = [self, catalog, rows, repoList, largest, web = sources_.github.web()](std::size_t i) -> ListRow* {
        ListRow* made = nullptr;
        if (i < rows->size()) {
            auto* row = new ProjectRow(catalog->entries[(*rows)[i]], largest);
            row->onSelect = [self](const Project& p) {
                if (self) self->select(p.id());
            };
            row->onAction = [self](const std::string& key, const Project& project) {
                if (self) self->rowAction(key, project);
            };
            made = row;
        } else {
            auto* row = new GitHubRow((*repoList)[i - rows->size()], web);
            row->onSelect = [self](const GitHub::Repo& r) {
                if (self) self->select(ProjectList::RowKey::repository(r.fullName).text());
            };
            made = row;
        }
        if (self) made->setSelected(self->model_.isSelected(self->model_.listed().keys[i]));
        return made;
    };
    // A row made for a project shows any other project of this refresh.
    RowList::Refill refill = [self, catalog, rows, largest](ListRow* made, std::size_t i) {
        auto* row = dynamic_cast<ProjectRow*>(made);
        if (!row || i >= rows->size()) return false;
        row->fill(catalog->entries[(*rows)[i]], largest);
        if (self) row->setSelected(self->model_.isSelected(self->model_.listed().keys[i]));
        return true;
    };
    RowList::Entrance entrance;
    if (animated) {
        // The first rows rise in one after another, timed from this refresh.
        const double started = OTMotion::now();
        entrance = [started](ListRow* row, std::size_t i) {
            if (i >= 16) return;
            const double due = started + static_cast<double>(i) * OTMotion::step;
            OTMotion::stagger({row}, 8, std::max(0.0, due - OTMotion::now()));
        };
    }
    rowList_->setItems(listed.keys, std::move(make), std::move(entrance), std::move(refill));
    const Sidebar::Section section = model_.section();
    const auto empty = ProjectList::emptyState(!listed.keys.empty(), section, model_.result().projects.empty(),
                                               topBar_->searchField()->text().toStdString(), model_.searchKey());
    showEmptyState(empty, animated);
    rowList_->setVisible(!empty.has_value());
    places_->setCurrentIndex(section == Sidebar::Section::storage ? 1 : section == Sidebar::Section::trash ? 2 : 0);
    select(ProjectList::reselect(listed.keys, model_.selected()));
}

void MainWindowController::showEmptyState(const std::optional<ProjectList::EmptyState>& empty, bool animated) {
    if (emptyState_) {
        emptyState_->hide();
        emptyState_->deleteLater();
        emptyState_ = nullptr;
    }
    emptyHolder_->setVisible(empty.has_value());
    if (!empty) return;
    OTButton* addFolder = nullptr;
    if (empty->addFolderButton) {
        addFolder = new OTButton(qs(L::t("Add folder…", "أضف مجلدًا…")), OTButton::Kind::secondary, OTButton::Size::regular,
                                 u"folder.badge.plus"_sym);
        addFolder->setObjectName(u"list.addFolder"_s);
        QPointer<MainWindowController> self(this);
        connect(addFolder, &OTButton::clicked, this, [self] {
            if (self) self->scan_->chooseFolders();
        });
    }
    emptyState_ = new OTEmptyState(qs(empty->symbol), qs(empty->title), qs(L::digits(empty->message)), addFolder);
    // Between the holder's two stretches, so it sits in the middle of the list's room.
    QWidget* content = emptyHolder_->widget();
    static_cast<QVBoxLayout*>(content->layout())->insertWidget(1, emptyState_);
    if (animated) OTMotion::popIn(emptyState_);
}

void MainWindowController::searchChanged() {
    model_.setSearch(topBar_->searchField()->text().toStdString());
}

void MainWindowController::showSection(Sidebar::Section s) {
    model_.showSection(s);
    sidebar_->select(s);
    dashboard_->setHeadlineVisible(s == Sidebar::Section::overview);
    if (s == Sidebar::Section::storage) storage_->load();
    if (s == Sidebar::Section::trash) trash_->load();
    rowList_->verticalScrollBar()->setValue(0);
}

void MainWindowController::showFolder(const std::string& path) {
    // A folder is the overview limited to it: the overview's steps first (its
    // headline back), one refresh for both moves, then the list from its top
    // even when the kept selection lies further down.
    ++deferring_;
    showSection(Sidebar::Section::overview);
    model_.showFolder(path);
    if (--deferring_ == 0) refreshViews();
    sidebar_->selectFolder(path);
    rowList_->verticalScrollBar()->setValue(0);
}

void MainWindowController::setFilter(std::optional<Filter> f) { showSection(ProjectList::sectionOf(f.value_or(Filter::all))); }

void MainWindowController::rowAction(const std::string& key, const Project& project) {
    if (key == "free") freeUp_->confirmFreeUp(project.clutter, FreeUp::projectTitle(project.name()));
    else if (key == "archive") safekeeping_->archiveProject(project.url);
    else if (key == "backUp") safekeeping_->backUpProjects({project.url});
}
