/*
 * Draws the window's sidebar: a scrolling column of section rows and folder rows, with a disk card
 * fixed below it. A click goes from the row's mouse release to its onSelect, which moves the
 * highlight in the view first and then calls the owner's onSelect or onFolder. Section rows are
 * built once in the constructor and then only recoloured, counted, shown or hidden, while folder
 * rows are rebuilt whenever more than their counts changes. The highlight lives in the rows
 * themselves, so select() and selectFolder() each walk both maps to clear the other kind.
 */
#include "ui/views/Sidebar.h"

#include "language/L.h"
#include "language/PathText.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

SidebarItem::SidebarItem(std::optional<Sidebar::Section> s, const std::string& title, const QString& symbol, QWidget* parent)
    : QWidget(parent), section(s), title_(title) {
    // The GitHub row carries GitHub's own mark instead of its table symbol.
    mark_ = UI::symbol(s == Sidebar::Section::github ? u"github"_s : symbol, Ink::text2, 15);
    titleLabel_ = UI::label(title, OTType::body(), Ink::text);
    countLabel_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text3);
    countLabel_->setWordWrap(false);
    // The 28 pixels stay reserved while the count is empty, so the title keeps its width when a
    // short count arrives.
    countLabel_->setMinimumWidth(28);
    countLabel_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Every row is as tall as an English one: Arabic lines come in a taller
    // fallback font, and with the same padding the rows overflowed the
    // smallest window, so the sidebar opened scrolled past its first places.
    constexpr int rowHeight = 30;
    const int line = UI::laidOutHeight(*titleLabel_, QWIDGETSIZE_MAX);
    // A 20 px line gets 5 above and below, and a 26 px line gets 2. A line of 30 or more gets 0,
    // since the clamp stops the padding going negative.
    const int padding = std::clamp((rowHeight - line) / 2, 0, 5);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(static_cast<int>(OTSpace::s), padding, 10, padding);
    layout->setSpacing(10);
    layout->addWidget(mark_);
    layout->addWidget(titleLabel_, 1);
    layout->addWidget(countLabel_);
    setMinimumHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(qs(title));
    setAttribute(Qt::WA_Hover);
}

void SidebarItem::setSelected(bool selected) {
    selected_ = selected;
    repaint();
}

// No count blanks the label, while a count of zero still goes through as a number. The accessible
// name is rebuilt from title_ each time, so the spoken text follows the count.
void SidebarItem::setCount(std::optional<int> count) {
    countLabel_->setText(count ? qs(L::n(*count)) : QString());
    setAccessibleName(qs(Sidebar::accessibility(title_, count)));
}

QString SidebarItem::countText() const { return countLabel_->text(); }

// Hides QWidget::repaint() and does not paint at once: it recolours the mark and labels for the
// current selection, then update() queues the background's paint.
void SidebarItem::repaint() {
    const Ink ink = selected_ ? Ink::accentText : Ink::text;
    mark_->setInk(selected_ ? Ink::accentText : Ink::text2);
    titleLabel_->setInk(ink);
    countLabel_->setInk(selected_ ? Ink::accentText : Ink::text3);
    update();
}

void SidebarItem::paintEvent(QPaintEvent*) {
    // An idle row paints nothing, so the sidebar's own background shows through. When a row is
    // both selected and hovered, the selected colour wins.
    if (!selected_ && !hovering_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush((selected_ ? OT::accentSoft() : OT::hover()).in(this));
    p.drawRoundedRect(QRectF(rect()), OTRadius::control, OTRadius::control);
}

void SidebarItem::enterEvent(QEnterEvent*) {
    hovering_ = true;
    repaint();
}

void SidebarItem::leaveEvent(QEvent*) {
    hovering_ = false;
    repaint();
}

void SidebarItem::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the row cancels the click.
    if (!rect().contains(event->position().toPoint())) return;
    OTMotion::press(this);
    if (onSelect) onSelect();
}

namespace {
// As tall as an English heading in either language, like the rows: the
// taller Arabic line takes its extra height from the gap above it.
QWidget* header(const std::string& text) {
    constexpr int englishLine = 16;
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    auto* label = UI::label(text, OTType::overline(), Ink::text3);
    const int line = UI::laidOutHeight(*label, QWIDGETSIZE_MAX);
    // A 16 px line keeps the full 12 above it and a 22 px line gets 6, so both headings come out
    // equally tall. From 26 px on the gap stays at 2 and the heading grows.
    const int above = std::clamp(12 - (line - englishLine), 2, 12);
    l->setContentsMargins(static_cast<int>(OTSpace::s), above, static_cast<int>(OTSpace::s), static_cast<int>(OTSpace::xs));
    l->addWidget(label);
    return holder;
}
}  // namespace

SidebarView::SidebarView(QWidget* parent) : QWidget(parent) {
    setFixedWidth(static_cast<int>(OTLayout::sidebarWidth));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(static_cast<int>(OTSpace::s), 10, static_cast<int>(OTSpace::s) + 1, static_cast<int>(OTSpace::m));
    outer->setSpacing(0);
    // The rows scroll above the disk card, which keeps its height: in Arabic
    // the rows are taller, and at the window's smallest they squeezed the
    // card's lines over each other.
    scroll_ = UI::scrollingPage();
    scroll_->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // The reference capture is fine only because addRow runs inside this constructor. The click
    // handler below outlives it, so that one copies the section and guards the view with a
    // QPointer.
    auto addRow = [&](Sidebar::Section s) {
        auto* item = new SidebarItem(s, Sidebar::title(s), qs(Sidebar::symbol(s)));
        QPointer<SidebarView> self(this);
        item->onSelect = [self, s] {
            if (!self) return;
            self->select(s);
            if (self->onSelect) self->onSelect(s);
        };
        items_[s] = item;
        column->addWidget(item);
    };
    for (auto s : Sidebar::allSections()) {
        if (!Sidebar::isPlace(s)) addRow(s);
    }
    foldersLabel_ = header(L::t("Folders", "المجلدات"));
    column->addWidget(foldersLabel_);
    folders_ = new QVBoxLayout;
    folders_->setSpacing(1);
    column->addLayout(folders_);
    column->addWidget(header(L::t("Kept safe", "محفوظ بأمان")));
    addRow(Sidebar::Section::storage);
    addRow(Sidebar::Section::trash);
    column->addStretch(1);
    scroll_->setWidget(rows);
    // The scroll area fills its rows with the window's colour; the sidebar's
    // own, painted below, shows through instead.
    rows->setAutoFillBackground(false);
    outer->addWidget(scroll_, 1);
    disk_ = new DiskCard;
    outer->addSpacing(static_cast<int>(OTSpace::m));
    outer->addWidget(disk_);
    foldersLabel_->hide();
    // Runs last because it walks items_ and scrolls scroll_, which must both be filled by now. It
    // does not call onSelect, so the owner hears nothing of this first choice.
    select(Sidebar::Section::overview);
}

void SidebarView::select(Sidebar::Section section) {
    for (auto& [s, item] : items_) item->setSelected(s == section);
    for (auto& [p, item] : folderItems_) item->setSelected(false);
    showSelected();
}

// A path with no row leaves nothing highlighted.
void SidebarView::selectFolder(const std::string& path) {
    for (auto& [s, item] : items_) item->setSelected(false);
    for (auto& [p, item] : folderItems_) item->setSelected(p == path);
    showSelected();
}

// The place shown is never a row scrolled out of sight.
void SidebarView::showSelected() {
    for (auto& [s, item] : items_)
        if (item->isSelected()) scroll_->ensureWidgetVisible(item, 0, 0);
    for (auto& [p, item] : folderItems_)
        if (item->isSelected()) scroll_->ensureWidgetVisible(item, 0, 0);
}

void SidebarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A shorter view can leave the selected row below its edge, so it is scrolled back in after
    // each resize.
    showSelected();
}

void SidebarView::setCounts(const std::map<Sidebar::Section, int>& counts) {
    for (auto& [s, item] : items_) {
        item->setCount(Sidebar::shownCount(s, counts));
        // The row's selection takes part in whether it is hidden, so the result depends on what is
        // selected at the time of this call.
        item->setVisible(!Sidebar::rowHidden(s, counts, item->isSelected()));
    }
}

void SidebarView::setFolders(const Sidebar::Folders& folders, const std::optional<std::string>& selected) {
    // With only the counts changed, the existing rows stay, along with their highlight and the
    // scroll offset; `selected` is not read on this path.
    if (Sidebar::onlyCountsChange(folderOrder_, folders)) {
        for (const auto& [path, count] : folders) {
            if (auto it = folderItems_.find(path); it != folderItems_.end()) it->second->setCount(count);
        }
        return;
    }
    // Deletion is deferred because an onFolder handler may call setFolders() while the clicked
    // row's own onSelect is still running.
    for (auto& [p, item] : folderItems_) item->deleteLater();
    folderItems_.clear();
    folderOrder_.clear();
    for (const auto& [path, count] : folders) {
        auto* item = new SidebarItem(std::nullopt, PathText::short_(path), u"folder"_s);
        item->setCount(count);
        item->setSelected(selected && *selected == path);
        QPointer<SidebarView> self(this);
        // `path` refers into the caller's folders, which may be gone by the time of a click, so
        // the handler keeps its own copy.
        const std::string p = path;
        item->onSelect = [self, p] {
            if (!self) return;
            self->selectFolder(p);
            if (self->onFolder) self->onFolder(p);
        };
        folders_->addWidget(item);
        folderItems_[path] = item;
        folderOrder_.push_back(path);
    }
    foldersLabel_->setVisible(!folders.empty());
}

SidebarItem* SidebarView::folderItem(const std::string& path) const {
    const auto it = folderItems_.find(path);
    return it == folderItems_.end() ? nullptr : it->second;
}

// Asks isHidden() rather than isVisible(), which would be false for as long as the window itself
// is not shown.
bool SidebarView::foldersShown() const { return !foldersLabel_->isHidden(); }

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OT::sunken().in(this));
    // The hairline runs along the edge facing the content: the last pixel column when read left to
    // right, column 0 when read right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
    p.fillRect(x, 0, 1, height(), OT::line().in(this));
}
