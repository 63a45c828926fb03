// The area under the top bar: the sidebar, then either the scanning page or
// the dashboard (headline, treemap, stat cards, notices and the list, or one
// of the two pages of places: storage and the Trash).

#include "ui/window/MainWindowController.h"
#include "ui/window/ScanPage.h"

#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/kit/OTType.h"
#include "ui/detail/TrashReviewView.h"
#include "ui/views/Airy.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/RowList.h"
#include "ui/views/Storage.h"
#include "ui/views/Treemap.h"
#include "ui/detail/DetailPanel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

std::string bytesFormat(double v) { return Bytes::text(static_cast<std::int64_t>(v)); }

}  // namespace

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

    auto* dashboard = new QWidget;
    auto* dash = new QVBoxLayout(dashboard);
    dash->setContentsMargins(0, 0, 0, 0);
    dash->setSpacing(0);
    attention_ = new AttentionBar;
    attention_->onAction = [self] {
        if (self) self->attentionPressed();
    };
    dockerBar_ = new AttentionBar(Ink::accent, QStringLiteral("shippingbox"));
    dockerBar_->onAction = [self] {
        if (self) self->dockerPressed();
    };
    attention_->hide();
    dockerBar_->hide();
    dash->addWidget(attention_);
    dash->addWidget(dockerBar_);

    places_ = new QStackedWidget;
    // The list place: the headline and treemap, the stat cards, then the rows.
    auto* listPage = new QWidget;
    auto* list = new QVBoxLayout(listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    hero_ = new QWidget;
    auto* heroRow = new QHBoxLayout(hero_);
    heroRow->setContentsMargins(24, 20, 24, 16);
    heroRow->setSpacing(24);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(6);
    heroNumber_ = new CountingLabel(OTType::display(QString(), 46));
    heroNumber_->format = bytesFormat;
    heroOf_ = UI::label("", OTType::body(), Ink::text2);
    heroDetail_ = UI::label("", OTType::lede(), Ink::text);
    heroText->addWidget(heroNumber_);
    heroText->addWidget(heroOf_);
    heroText->addWidget(heroDetail_);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(16);
    rebuildStat_ = new StatView(L::t("Rebuildable folders", "مجلدات يمكن بناؤها"));
    notPushedStat_ = new StatView(L::t("Not pushed", "غير مرفوع"));
    noRemoteStat_ = new StatView(L::t("No remote", "بلا مستودع بعيد"));
    duplicateStat_ = new StatView(L::t("Duplicates", "المكررات"));
    freedStat_ = new StatView(L::t("Freed so far", "أُفرغ حتى الآن"));
    freedStat_->number()->format = bytesFormat;
    for (auto* s : {rebuildStat_, notPushedStat_, noRemoteStat_, duplicateStat_}) stats->addWidget(s);
    auto* freedCard = new QWidget;
    auto* freedColumn = new QVBoxLayout(freedCard);
    freedColumn->setContentsMargins(0, 0, 0, 0);
    freedColumn->addWidget(freedStat_);
    freedLine_ = new Sparkline;
    freedLine_->setFixedHeight(22);
    freedColumn->addWidget(freedLine_);
    stats->addWidget(freedCard);
    heroText->addSpacing(8);
    heroText->addLayout(stats);
    heroText->addStretch(1);
    heroRow->addLayout(heroText, 1);
    auto* mapColumn = new QVBoxLayout;
    treemap_ = new Treemap;
    // The map gives way first when the detail pane takes the window's right side.
    treemap_->setMinimumSize(240, 210);
    treemap_->setMaximumSize(380, 210);
    treemap_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hoverLine_ = UI::label("", OTType::small(), Ink::text3);
    treemap_->onHover = [self](const std::optional<std::string>& sentence) {
        if (self) self->hoverLine_->setText(sentence ? qs(L::digits(*sentence)) : QString());
    };
    mapColumn->addWidget(treemap_);
    mapColumn->addWidget(hoverLine_);
    mapColumn->addStretch(1);
    heroRow->addLayout(mapColumn);
    list->addWidget(hero_);
    list->addWidget(ListColumnsView::header());
    rowList_ = new RowList;
    list->addWidget(rowList_, 1);
    emptyHolder_ = new QWidget;
    auto* empty = new QVBoxLayout(emptyHolder_);
    empty->setContentsMargins(24, 40, 24, 40);
    emptyTitle_ = UI::label("", OTType::heading(), Ink::text);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle_);
    empty->addStretch(1);
    emptyHolder_->hide();
    list->addWidget(emptyHolder_, 1);
    footer_ = UI::label("", OTType::small(), Ink::text3);
    footer_->setContentsMargins(16, 6, 16, 8);
    list->addWidget(footer_);
    places_->addWidget(listPage);

    storageView_ = new StorageView;
    storageView_->onOpenTrash = [self] {
        if (self) self->showSection(Sidebar::Section::trash);
    };
    storageView_->onDocker = [self] {
        if (self) self->dockerPressed();
    };
    auto* storageHolder = new QWidget;
    auto* storagePad = new QVBoxLayout(storageHolder);
    storagePad->setContentsMargins(24, 20, 24, 20);
    storagePad->addWidget(storageView_);
    places_->addWidget(scrolling(storageHolder));

    trashView_ = new TrashReviewView;
    trashView_->onDelete = [self](std::vector<TrashItem> items) {
        if (self) self->confirmDeleteForGood(items);
    };
    trashView_->onPutBack = [self](TrashItem item) {
        if (self) self->putBack(item);
    };
    auto* trashHolder = new QWidget;
    auto* trashPad = new QVBoxLayout(trashHolder);
    trashPad->setContentsMargins(24, 20, 24, 20);
    trashPad->addWidget(trashView_);
    places_->addWidget(scrolling(trashHolder));

    dash->addWidget(places_, 1);
    pages_->addWidget(dashboard);
    pages_->setCurrentIndex(1);
    row->addWidget(pages_, 1);
    row->addWidget(buildDetail());
    column->addWidget(body, 1);
    content_ = body;

    connect(searchField_, &QLineEdit::textChanged, this, &MainWindowController::searchChanged);
    refreshSummary(false);
    refreshList(false);
}

void MainWindowController::refreshContent() {
    refreshSummary(true);
    refreshList(true);
}

std::vector<StatView*> MainWindowController::statViews() const {
    return {rebuildStat_, notPushedStat_, noRemoteStat_, duplicateStat_, freedStat_};
}

QString MainWindowController::heroOfText() const { return heroOf_->text(); }
QString MainWindowController::emptyTitle() const { return emptyHolder_->isHidden() ? QString() : emptyTitle_->text(); }
std::vector<std::string> MainWindowController::listedIDs() const { return listed_; }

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
