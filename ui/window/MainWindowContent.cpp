// The area under the top bar: the sidebar, then either the scanning page or
// the dashboard (its notices and headline over the list, or over one of the
// two pages of places: storage and the Trash), then the detail pane.

#include "ui/window/MainWindowController.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/PanePresenter.h"
#include "ui/window/TrashFlow.h"
#include "ui/window/ScanPage.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"
#include "ui/dialogs/TrashReviewView.h"
#include "ui/views/Sidebar.h"
#include "ui/views/DashboardView.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/RowList.h"
#include "ui/views/Storage.h"
#include "ui/views/Theme.h"
#include "ui/views/TopBar.h"
#include "ui/detail/DetailPanel.h"
#include "vault/VaultConnection.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

void MainWindowController::buildContent(QVBoxLayout* column) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new SidebarView;
    QPointer<MainWindowController> self(this);
    sidebar_->onSelect = [self](Sidebar::Section s) {
        if (self) self->showSection(s);
    };
    sidebar_->onFolder = [self](const std::string& path) {
        if (self) self->showFolder(path);
    };
    row->addWidget(sidebar_);

    pages_ = new QStackedWidget;
    scanPage_ = new ScanPage;
    pages_->addWidget(scanPage_);

    places_ = new QStackedWidget;
    // The list place: the column headings, then the rows (the headline sits
    // above, on the dashboard).
    auto* listPage = new QWidget;
    auto* list = new QVBoxLayout(listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addWidget(ListColumnsView::header());
    rowList_ = new RowList;
    list->addWidget(rowList_, 1);
    connect(rowList_, &RowList::stepped, this, [this](int by) {
        // With nothing selected yet, either key starts at the first row.
        const auto& keys = rowList_->keys();
        const auto& now = model_.selected();
        const auto at = now ? std::find(keys.begin(), keys.end(), *now) : keys.end();
        if (at == keys.end()) return select(keys.front());
        const auto index = std::clamp<std::ptrdiff_t>((at - keys.begin()) + by, 0, std::ssize(keys) - 1);
        if (keys[index] != *now) select(keys[index]);
    });
    // The empty list's placeholder sits in the middle of the list's room
    // (the stretches above and below centre it); where the room is short,
    // as in the smallest window, it scrolls rather than push the headline
    // and the column headings into each other.
    auto* emptyContent = new QWidget;
    auto* empty = new QVBoxLayout(emptyContent);
    empty->setContentsMargins(24, 16, 24, 16);
    empty->addStretch(1);
    empty->addStretch(1);
    emptyHolder_ = UI::scrollingPage(emptyContent);
    emptyHolder_->hide();
    list->addWidget(emptyHolder_, 1);
    // The footer: the promise the whole window keeps, then what was checked and when.
    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 6, 14, 8);
    footerRow->setSpacing(8);
    footerRow->addWidget(UI::symbol(QStringLiteral("checkmark.shield"), Ink::text3, 13), 0, Qt::AlignTop);
    auto* promise = UI::label(L::t("Nothing is ever deleted: only moved to the Trash, with Undo.",
                                   "لا يُحذف شيء أبدًا: يُنقل فقط إلى سلة المهملات، مع إمكانية التراجع."),
                              OTType::small(), Ink::text3);
    footerRow->addWidget(promise, 1);
    footer_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text3);
    footer_->setWordWrap(false);
    footerRow->addWidget(footer_, 0, Qt::AlignTop);
    list->addWidget(UI::hairline());
    list->addWidget(footer);
    places_->addWidget(listPage);

    storageView_ = new StorageView;
    storageView_->website = [defaults = sources_.defaults] { return AppConfig::website(*defaults); };
    if (VaultDestination* vault = sources_.vault)
        storageView_->vaultConnected = [vault] { return vault->isConnected(); };
    storageView_->onOpenTrash = [self] {
        if (self) self->showSection(Sidebar::Section::trash);
    };
    storageView_->onDocker = [self] {
        if (self) self->freeUp_->dockerPressed();
    };
    storageView_->onConnectGitHub = [self] {
        if (self && self->openSettings_) self->openSettings_();
    };
    auto* storageHolder = new QWidget;
    auto* storagePad = new QVBoxLayout(storageHolder);
    storagePad->setContentsMargins(24, 20, 24, 20);
    storagePad->addWidget(storageView_);
    places_->addWidget(UI::scrollingPage(storageHolder));

    trashView_ = new TrashReviewView;
    trashView_->onDelete = [self](std::vector<TrashItem> items) {
        if (self) self->freeUp_->confirmDeleteForGood(items);
    };
    trashView_->onPutBack = [self](TrashItem item) {
        if (self) self->trash_->putBack(item);
    };
    auto* trashHolder = new QWidget;
    auto* trashPad = new QVBoxLayout(trashHolder);
    trashPad->setContentsMargins(24, 20, 24, 20);
    trashPad->addWidget(trashView_);
    places_->addWidget(UI::scrollingPage(trashHolder));

    dashboard_ = new DashboardView(places_);
    dashboard_->onAttention = [self] {
        if (self) self->attentionPressed();
    };
    dashboard_->onDocker = [self] {
        if (self) self->freeUp_->dockerPressed();
    };
    // The dashboard and the detail pane make one page, so the scanning page
    // covers both; a new window opens on it until a result is in.
    auto* dashboardPage = new QWidget;
    auto* dashboardRow = new QHBoxLayout(dashboardPage);
    dashboardRow->setContentsMargins(0, 0, 0, 0);
    dashboardRow->setSpacing(0);
    dashboardRow->addWidget(dashboard_, 1);
    pane_ = std::make_unique<PanePresenter>(model_, sources_);
    detail_ = pane_->pane();
    dashboardRow->addWidget(detail_);
    pages_->addWidget(dashboardPage);
    pages_->setCurrentIndex(0);
    row->addWidget(pages_, 1);
    column->addWidget(body, 1);
    content_ = body;

    topBar_->onSearch = [self](const QString&) {
        if (self) self->searchChanged();
    };
    model_.setListener([this](WindowModel::Touched touched, bool fresh) { modelMoved(touched, fresh); });
    // The empty model, shown once before anything changes it.
    summaryBehind_ = listBehind_ = true;
    refreshViews();
}

OTEmptyState* MainWindowController::emptyState() const { return emptyHolder_->isHidden() ? nullptr : emptyState_; }
QString MainWindowController::emptyTitle() const {
    const OTEmptyState* shown = emptyState();
    return shown ? shown->heading()->text() + QStringLiteral("\n") + shown->body()->text() : QString();
}
std::vector<std::string> MainWindowController::listedIDs() const { return model_.listed().keys; }

std::map<std::string, ProjectRow*> MainWindowController::rows() const {
    std::map<std::string, ProjectRow*> out;
    for (const auto& [key, row] : rowList_->made()) {
        if (auto* projectRow = qobject_cast<ProjectRow*>(row)) out[key] = projectRow;
    }
    return out;
}
std::map<std::string, GitHubRow*> MainWindowController::repoRows() const {
    std::map<std::string, GitHubRow*> out;
    for (const auto& [key, row] : rowList_->made()) {
        if (auto* repoRow = qobject_cast<GitHubRow*>(row)) out[key] = repoRow;
    }
    return out;
}
bool MainWindowController::scanningShown() const { return pages_->currentIndex() == 0; }
