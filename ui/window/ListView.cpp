// The list in the middle of the window: rows for the projects of the chosen
// place, narrowed by the search, in the filter's order, with GitHub rows and
// the empty state; and the switches between sidebar places.

#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "language/PathText.h"
#include "platform/Places.h"
#include "ui/kit/OTMotion.h"
#include "ui/views/Airy.h"
#include "ui/views/ProjectRow.h"
#include "ui/window/NaturalOrder.h"
#include "ui/window/state/FreeUpModel.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

std::string MainWindowController::cachesFolder() const {
    return demoDerivedData ? PathText::home() + "/.cache" : platform::places::cacheHome();
}

std::vector<Project> MainWindowController::everything() const { return ProjectList::everything(result, cachesFolder()); }

std::string MainWindowController::projectName(const Clutter& clutter) const { return ProjectList::projectName(clutter, result.projects); }

void MainWindowController::refreshList(bool animated) {
    ProjectList::Query query{filter, section, folderFilter, searchText};
    const auto shown = ProjectList::shown(everything(), query, naturalLess);
    const auto repos = ProjectList::shownRepos(gitHubRepos, query);
    const std::int64_t largest = ProjectList::largestClutter(shown);

    while (QLayoutItem* item = listStack_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    rows_.clear();
    repoRows_.clear();
    listed_.clear();
    std::vector<QWidget*> added;
    QPointer<MainWindowController> self(this);
    for (const auto& p : shown) {
        auto* row = new ProjectRow(p, largest);
        const std::string id = p.id();
        row->onSelect = [self, id](const Project&) {
            if (self) self->select(id);
        };
        row->onAction = [self](const std::string& key, const Project& project) {
            if (self) self->rowAction(key, project);
        };
        listStack_->addWidget(row);
        rows_[id] = row;
        listed_.push_back(id);
        added.push_back(row);
    }
    for (const auto& r : repos) {
        auto* row = new GitHubRow(r);
        const std::string key = ProjectList::gitHubKeyPrefix + r.fullName;
        row->onSelect = [self, key](const GitHub::Repo&) {
            if (self) self->select(key);
        };
        listStack_->addWidget(row);
        repoRows_[key] = row;
        listed_.push_back(key);
        added.push_back(row);
    }
    if (animated) {
        if (added.size() > 16) added.resize(16);
        OTMotion::stagger(added);
    }
    const auto empty = ProjectList::emptyState(!listed_.empty(), section, result.projects.empty(),
                                               searchField_->text().toStdString(), searchText);
    emptyHolder_->setVisible(empty.has_value());
    if (empty) {
        emptyTitle_->setText(qs(empty->title) + QStringLiteral("\n") + qs(L::digits(empty->message)));
    }
    places_->setCurrentIndex(section == Sidebar::Section::storage ? 1 : section == Sidebar::Section::trash ? 2 : 0);
    select(ProjectList::reselect(listed_, selectedID));
}

void MainWindowController::searchChanged() {
    searchText = ProjectList::searchKey(searchField_->text().toStdString());
    refreshList(false);
}

void MainWindowController::showSection(Sidebar::Section s) {
    section = s;
    if (const auto f = ProjectList::filterOf(s)) filter = *f;
    folderFilter.reset();
    sidebar_->select(s);
    hero_->setVisible(s == Sidebar::Section::overview);
    refreshSummary(false);
    refreshList(false);
    if (s == Sidebar::Section::storage) loadStorage();
    if (s == Sidebar::Section::trash) loadTrash();
}

void MainWindowController::showFolder(const std::string& path) {
    section = Sidebar::Section::overview;
    filter = Filter::all;
    folderFilter = path;
    sidebar_->selectFolder(path);
    refreshSummary(false);
    refreshList(false);
}

void MainWindowController::setFilter(std::optional<Filter> f) { showSection(ProjectList::sectionOf(f.value_or(Filter::all))); }

void MainWindowController::rowAction(const std::string& key, const Project& project) {
    if (key == "free") confirmFreeUp(project.clutter, FreeUp::projectTitle(project.name()));
    else if (key == "archive") archiveProject(project.url);
    else if (key == "backUp") backUpProjects({project.url});
}
