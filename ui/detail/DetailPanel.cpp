#include "ui/detail/DetailPanel.h"

#include "ui/detail/DetailPage.h"
#include "ui/detail/PaneParts.h"
#include "ui/detail/RepoPage.h"
#include "ui/kit/Kit.h"
#include "ui/kit/OTTurns.h"
#include "ui/text/PageText.h"
#include "ui/text/RepoText.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/Theme.h"
#include "ui/views/Tips.h"
#include "ui/views/Toast.h"

#include "git/GitHub.h"
#include "language/L.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

DetailPanel::DetailPanel(std::string gitHubWeb, QWidget* parent) : QWidget(parent), gitHubWeb_(std::move(gitHubWeb)) {
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Bars over the page and only while it scrolls, as the list's.
    scroll_ = UI::scrollingPage();
    scroll_->viewport()->setAutoFillBackground(false);
    document_ = new QWidget;
    documentColumn_ = new QVBoxLayout(document_);
    documentColumn_->setContentsMargins(14, static_cast<int>(OTSpace::m), 14, static_cast<int>(OTSpace::l));
    documentColumn_->setSpacing(0);
    documentColumn_->addStretch(1);
    scroll_->setWidget(document_);
    // The scroll area makes its document fill with the window's colour; the
    // pane's own colour, painted below, must show through instead.
    document_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // With nothing selected the pane says what it is for, rather than
    // standing beside the list as an empty band.
    empty_ = new QWidget;
    empty_->setObjectName(u"detail.empty"_s);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(24, 0, 24, 0);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new OTEmptyState(u"doc.text.magnifyingglass"_s,
                                            QString::fromStdString(L::t("No project selected", "لم يُختر أي مشروع")),
                                            QString::fromStdString(L::t("Pick a project in the list to see what it holds and what can safely go.",
                                                                        "اختر مشروعًا من القائمة لترى ما فيه وما يمكن إزالته بأمان."))));
    emptyColumn->addStretch(1);
    column->addWidget(empty_, 1);
    scroll_->hide();

    footer_ = new FilledView(OT::panel(), edgeTop);
    auto* footColumn = new QVBoxLayout(footer_);
    footColumn->setContentsMargins(14, static_cast<int>(OTSpace::m), 14, static_cast<int>(OTSpace::m));
    footColumn->setSpacing(static_cast<int>(OTSpace::s));
    footerButton_ = new OTButton(QString(), OTButton::Kind::primary, OTButton::Size::regular, u"checklist"_s);
    footerButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(footerButton_, &QAbstractButton::clicked, this, [this] { pressDoAll(); });
    footerNote_ = PaneParts::text(std::string(), OTType::system(11), Ink::text3);
    footerNote_->setAlignment(Qt::AlignCenter);
    footColumn->addWidget(footerButton_);
    footColumn->addWidget(footerNote_);
    column->addWidget(footer_);
    // A hidden footer keeps its band, so the page does not jump when the
    // last step is unticked.
    QSizePolicy keep = footer_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    footer_->setSizePolicy(keep);
}

DetailPanel::~DetailPanel() = default;

bool DetailPanel::footerShown() const { return !footer_->isHidden(); }

void DetailPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OT::panel().in(this));
}

void DetailPanel::showProject(const Project* project) {
    // The parts still to come of the page on show were read from the
    // project about to be replaced: they go first.
    builder_.reset();
    holdHeight(0);
    const bool change = state_.show(project);
    project_ = project ? std::optional<Project>(*project) : std::nullopt;
    repo_.reset();
    dropPageParts();
    if (!project) {
        planSteps_.clear();
        footer_->hide();
        place(nullptr, change);
        return;
    }
    builtWidth_ = width();
    textWidth_ = Pane::textWidth(width());
    auto builder = std::make_unique<DetailPage>(*this, *project_);
    if (!buildsInTurns_) {
        while (!builder->done()) builder->addNext();
        place(builder->page(), change);
        return;
    }
    builder_ = std::move(builder);
    buildingChange_ = change;
    // The page grows back at the old one's height: the place the user
    // scrolled to on the same page stays put while its sections come in,
    // and the scroll bar is redrawn once, when the page is whole, rather
    // than with every section.
    if (page_) holdHeight(document_->height());
    builder_->addNext();
    place(builder_->page(), change);
    if (builder_->done()) pageWhole();
    else addPartLater();
}

void DetailPanel::showRepo(const GitHub::Repo& repo) {
    builder_.reset();
    holdHeight(0);
    footer_->hide();
    const bool change = state_.showRepo(repo.fullName);
    repo_ = repo;
    project_.reset();
    planSteps_.clear();
    dropPageParts();
    builtWidth_ = width();
    textWidth_ = Pane::textWidth(width());
    place(RepoPage::build(*this, *repo_), change);
}

// What the page on show handed the pane; the next page hands its own.
void DetailPanel::dropPageParts() {
    commands_.clear();
    freeButton_ = nullptr;
    reportView_ = nullptr;
    versionsBox_ = nullptr;
}

void DetailPanel::addNextPart() {
    if (!builder_) return;
    const std::vector<QWidget*> views = builder_->addNext();
    for (auto* view : views) {
        view->resize(page_->width(), view->height());  // as for the page, above
        view->show();
    }
    layOut();
    // The window fills tooltips when a page is shown; these views came later.
    for (auto* view : views) Tips::fill(view);
    if (buildingChange_) OTMotion::stagger(views);
    if (builder_->done()) pageWhole();
    else addPartLater();
}

// On a later turn, after the part just added is drawn. A part asked for the
// page on show before another was placed is not added to the new one.
void DetailPanel::addPartLater() {
    OTTurns::later(this, [this, page = builds_] {
        if (page == builds_) addNextPart();
    });
}

void DetailPanel::pageWhole() {
    builder_.reset();
    holdHeight(0);
    layOut();
}

// A floor under the document's height, for this pane's own layout and for
// the scroll area's, which sizes the document again when its layout changes.
void DetailPanel::holdHeight(int height) { document_->setMinimumHeight(height); }

void DetailPanel::finishPage() {
    while (builder_) addNextPart();
}

void DetailPanel::place(QWidget* page, bool change) {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = page;
    ++builds_;
    if (scroll_->isHidden() != (page == nullptr)) {
        scroll_->setVisible(page != nullptr);
        empty_->setVisible(page == nullptr);
        // The page below is sized to the scroll area's width, so it takes its
        // place in the pane now rather than on the next turn.
        layout()->activate();
    }
    if (!page) return;
    const int scrolled = scroll_->verticalScrollBar()->value();
    documentColumn_->insertWidget(0, page);
    // Showing a widget lays it out at the size it has: at its width in the
    // column, rather than a new widget's few pixels, where every wrapping
    // line would be broken again word by word.
    page->resize(columnWidth(), page->height());
    page->show();  // a layout shows a new child only on the next turn of the event loop
    layOut();
    if (!change) {
        scroll_->verticalScrollBar()->setValue(scrolled);
        return;
    }
    scroll_->verticalScrollBar()->setValue(0);
    OTMotion::slideIn(page, OTMotion::Edge::right, 24);
    std::vector<QWidget*> members;
    for (QObject* child : page->children())
        if (auto* w = qobject_cast<QWidget*>(child)) members.push_back(w);
    OTMotion::stagger(members);
}

int DetailPanel::columnWidth() const {
    const QMargins margins = documentColumn_->contentsMargins();
    return std::max(1, scroll_->viewport()->width() - margins.left() - margins.right());
}

// Lays the page out at the pane's width now, not on the next turn of the
// event loop, so the scroll position and the place of the report are known
// while the old page's scroll position is still to be kept.
void DetailPanel::layOut() {
    documentColumn_->activate();
    const int width = scroll_->viewport()->width();
    int height = document_->heightForWidth(width);
    if (height < 0) height = document_->sizeHint().height();
    // The scroll area resizes its scroll bars as soon as its document resizes.
    document_->resize(width, std::max(height, scroll_->viewport()->height()));
}

void DetailPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!Pane::rebuildsAt(builtWidth_, event->size().width())) return;
    if (repo_) {
        const GitHub::Repo shown = *repo_;
        showRepo(shown);
    } else if (project_) {
        const Project shown = *project_;
        showProject(&shown);
    }
}

// --- Plan steps and the footer ---

void DetailPanel::stepTicked(std::size_t index, bool on) {
    if (index >= planSteps_.size()) return;
    state_.tick(planSteps_[index], on);
    refreshFooter();
}

void DetailPanel::refreshFooter() {
    const auto chosen = state_.chosenSteps(planSteps_);
    const Page::Footer footer = Page::footer(project_ ? &*project_ : nullptr, chosen, planSteps_);
    footerButton_->setTitle(QString::fromStdString(footer.title));
    footerNote_->setText(QString::fromStdString(footer.note));
    footer_->setVisible(footer.shown);
}

void DetailPanel::pressDoAll() {
    if (!project_ || !onDoAll) return;
    // Nothing ticked (or the plan not read yet) runs nothing.
    const auto chosen = state_.chosenSteps(planSteps_);
    if (!chosen.empty()) onDoAll(chosen, *project_);
}

// --- Clutter ---

void DetailPanel::folderTicked(const std::string& folder, bool on) {
    if (folder.empty()) return;
    state_.choose(folder, on);
    refreshFreeButton();
}

void DetailPanel::refreshFreeButton() {
    if (!project_ || !freeButton_) return;
    const auto shown = Page::freeButton(state_.chosenClutter(*project_));
    freeButton_->setTitle(QString::fromStdString(shown.title));
    freeButton_->setEnabled(shown.enabled);
}

void DetailPanel::freePressed() {
    if (!project_ || !onFreeUp) return;
    onFreeUp(state_.chosenClutter(*project_), *project_);
}

void DetailPanel::showAllClutterPressed() {
    if (!project_) return;
    state_.showAllClutter = true;
    const Project shown = *project_;
    showProject(&shown);
}

namespace {

void copyText(const std::string& text, const std::string& toast, QWidget* over) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(QString::fromStdString(L::plain(text)));
    Toast::show(toast, "checkmark.circle.fill", over);
}

}  // namespace

void DetailPanel::copyPressed(std::size_t clutterIndex) {
    if (clutterIndex >= commands_.size() || commands_[clutterIndex].empty()) return;
    const std::string& command = commands_[clutterIndex];
    copyText(command, Page::fill(L::t("Copied {command}", "نُسخ {command}"), "command", L::isolate(command)), window());
}

void DetailPanel::copyReportPressed() {
    copyText(reportMarkdown_, L::t("Copied the impact report as Markdown", "نُسخ تقرير الأثر بصيغة Markdown"), window());
}

void DetailPanel::openRepoPressed() {
    if (repo_) openRepositoryPage(repo_->htmlURL, gitHubWeb_, window());
}

void DetailPanel::copyClonePressed() {
    if (!repo_) return;
    const auto command = RepoText::cloneCommand(*repo_, gitHubWeb_);
    if (!command) return;  // the page offers no copy link then
    copyText(*command, Page::fill(L::t("Copied {command}", "نُسخ {command}"), "command", L::isolate(*command)), window());
}

void DetailPanel::revealPressed() {
    if (project_) revealFolder(project_->url);
}

void DetailPanel::scrollToReport() {
    finishPage();
    if (!reportView_) return;
    layOut();
    const int y = reportView_->mapTo(document_, QPoint(0, 0)).y();
    scroll_->verticalScrollBar()->setValue(std::max(y - 16, 0));
}
