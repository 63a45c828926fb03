/*
 * Draws the window's small custom widgets, from counting numbers and proportion bars to the
 * sidebar with its disk card. The painted ones share a pattern: a setter stores the value and asks
 * for an update, and paintEvent works out shapes and colours again from that value, the current
 * size and the current look. Rule and geometry helpers decide positions and texts, with toQ and
 * fromQ converting rectangles at the border. In the sidebar a click goes from SidebarItem through
 * its onSelect to SidebarView, which moves the highlight first and then calls its own onSelect or
 * onFolder.
 */
#include "ui/views/Airy.h"

#include "language/L.h"
#include "language/PathText.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/rules/StorageFacts.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {
QRectF toQ(const Geometry::Rect& r) { return {r.x, r.y, r.w, r.h}; }
Geometry::Rect fromQ(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
bool rtl(const QWidget* w) { return w->layoutDirection() == Qt::RightToLeft; }
}  // namespace

// --- CountingLabel ---

CountingLabel::CountingLabel(const QFont& font, Ink ink, QWidget* parent) : InkLabel(QString(), ink, parent) {
    setFont(font);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Whole-number division gives 16 ms, a little over 60 steps a second. The interval sets only
    // the smoothness: step reads the clock, so late ticks do not make the count last longer.
    timer_.setInterval(1000 / 60);
    connect(&timer_, &QTimer::timeout, this, &CountingLabel::step);
}

void CountingLabel::show(double v) { setText(qs(L::digits(format(v)))); }

void CountingLabel::set(double target, bool animated) {
    timer_.stop();
    // Counting starts from the number now on screen, not from the old target. If a count from 0 to
    // 100 has reached 40 when 70 arrives, it goes on from 40 to 70.
    start_ = value_;
    target_ = target;
    startedAt_ = OTMotion::now();
    if (animated && !OTMotion::isStill() && !(start_ == target)) {
        timer_.start();
        return;
    }
    // Also reached when the target equals the present value: the text is still written, since a
    // new label starts out empty.
    value_ = target;
    show(target);
}

void CountingLabel::step() {
    const double elapsed = OTMotion::now() - startedAt_;
    value_ = Counting::valueAt(start_, target_, elapsed);
    show(value_);
    // Tested after the value is shown, so the step at or past the full duration is drawn before
    // the timer stops.
    if (elapsed >= Counting::duration) timer_.stop();
}

// --- ShareBar ---

ShareBar::ShareBar(QWidget* parent) : QWidget(parent) { setFixedSize(56, 4); }

void ShareBar::setShare(double share) {
    share_ = share;
    update();
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the height makes the ends fully round: the bar is 4 high, so the radius is 2.
    const double r = height() / 2.0;
    p.setBrush(OT::line().in(this));
    p.drawRoundedRect(rect(), r, r);
    // Written as a negation so that a share that is not a number stops here too, along with zero
    // and negative ones; only the empty track is drawn.
    if (!(share_ > 0)) return;
    p.setBrush(OT::accent().in(this));
    // A painter's coordinates are not mirrored in a right-to-left layout, so the geometry has to
    // be told the direction.
    p.drawRoundedRect(toQ(ShareGeometry::fill(share_, fromQ(QRectF(rect())), rtl(this))), r, r);
}

// --- SpaceBar ---

SpaceBar::SpaceBar(QWidget* parent) : QWidget(parent) {}

void SpaceBar::setShares(std::vector<SpaceShare> shares) {
    shares_ = std::move(shares);
    setAccessibleName(qs(SpaceBarGeometry::accessibility(shares_)));
    update();
}

void SpaceBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(track, OT::line().in(this));
    // The parts are plain rectangles; the clip cuts the outer ones to the track's round ends, so
    // it must be set before they are filled.
    p.setClipPath(track);
    for (const auto& part : SpaceBarGeometry::parts(shares_, fromQ(QRectF(rect())), rtl(this))) {
        // A clear part is left unpainted, and the track's own colour shows in its place.
        if (part.ink == Ink::clear) continue;
        p.fillRect(toQ(part.rect), inkColor(part.ink, this));
    }
}

// --- DotView ---

DotView::DotView(Ink ink, int size, QWidget* parent) : QWidget(parent), ink_(ink) { setFixedSize(size, size); }

void DotView::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void DotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(inkColor(ink_, this));
    p.drawEllipse(QRectF(rect()));
}

// --- StatView ---

StatView::StatView(const std::string& caption, QWidget* parent) : QWidget(parent) {
    number_ = new CountingLabel(OTType::number(15, QFont::DemiBold));
    caption_ = UI::label(caption, OTType::small(), Ink::text3);
    auto* line = UI::hairline(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(OTSpace::l));
    layout->addWidget(line);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(number_);
    col->addWidget(caption_);
    layout->addLayout(col, 1);
    setAccessibleName(caption_->text());
}

void StatView::set(double v, bool animated) {
    // The first value appears at once, as there is nothing to count from: set(12, true) shows 12,
    // and set(20, true) after it counts from 12 to 20. A repeated value leaves the number alone,
    // so a count still under way is not restarted or cut short.
    if (!(value_ && *value_ == v)) number_->set(v, animated && value_.has_value());
    value_ = v;
    // Names the final value at once, not the numbers passed through while counting.
    setAccessibleName(caption_->text() + u": "_s + qs(L::digits(number_->format(v))));
}

// --- AttentionBar ---

AttentionBar::AttentionBar(Ink tone, const QString& symbol, QWidget* parent) : FilledView(OT::panel(), edgeBottom, parent) {
    title_ = UI::label("", OTType::bodyStrong(), Ink::text);
    title_->setWordWrap(false);
    detail_ = new ElidedLabel(Ink::text2);
    detail_->setFont(OTType::small());
    action_ = new QPushButton;
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    connect(action_, &QPushButton::clicked, this, [this] {
        // Looked up at the time of the click, so the handler can be set or replaced after the bar
        // is made.
        if (onAction) onAction();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 10, 8);
    layout->setSpacing(static_cast<int>(OTSpace::s));
    layout->addWidget(UI::symbol(symbol, tone, 15));
    layout->addWidget(title_);
    // Only the detail stretches, which keeps the button at the trailing edge.
    layout->addWidget(detail_, 1);
    layout->addWidget(action_);
    setMinimumHeight(40);
}

void AttentionBar::show(const std::string& title, const std::string& detail, const std::string& button) {
    title_->setText(qs(L::digits(title)));
    // A narrow window can cut the title too: its whole text is one hover away.
    title_->setToolTip(title_->text());
    detail_->setFullText(qs(L::digits(detail)));
    action_->setText(qs(button));
    // Uses the detail's full text, because the label on screen may show a shortened one.
    setAccessibleName(title_->text() + u". "_s + detail_->fullText());
}

QString AttentionBar::titleText() const { return title_->text(); }

// --- DiskCard ---

DiskCard::DiskCard(QWidget* parent) : QWidget(parent) {
    bar_ = new SpaceBar;
    bar_->setFixedHeight(6);
    used_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text2);
    free_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text2);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    col->addWidget(UI::label(L::t("This computer", "هذا الحاسوب"), OTType::label(), Ink::text));
    col->addWidget(bar_);
    col->addWidget(UI::row({new DotView(Ink::text3), used_}, 5));
    col->addWidget(UI::row({new DotView(Ink::accent), free_}, 5));
}

void DiskCard::show(std::int64_t toFree) {
    // The disk is read again on each call; the overload below takes its figures as given.
    const auto disk = StorageFacts::startupDisk();
    show(disk.total, disk.free, toFree);
}

void DiskCard::show(std::int64_t total, std::int64_t free, std::int64_t toFree) {
    const auto shown = DiskCardRules::shown(total, free, toFree);
    bar_->setShares(shown.shares);
    used_->setText(qs(shown.used));
    free_->setText(qs(shown.free));
    setAccessibleName(qs(shown.accessibility));
}

void DiskCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush(OT::panel().in(this));
    // A pen 1 wide is centred on its path, so an outline at 0.5 covers exactly the pixels from 0
    // to 1. Without the inset half of the line would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), OTRadius::small, OTRadius::small);
}

// --- Sparkline ---

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {}

void Sparkline::setValues(std::vector<std::int64_t> values) {
    values_ = std::move(values);
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    // Worked out at each paint, so the line follows a change of size without being given its
    // values again.
    const auto points = SparklineGeometry::points(values_, width(), height());
    // Must come before points[0] is read below.
    if (points.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    p.setPen(QPen(OT::accent().in(this), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// --- KindIcon ---

namespace BrandLogo {
QColor colour(const std::string& name, const QWidget* widget) {
    static const std::map<std::string, std::uint32_t> colours{
        {"javascript", 0xF7DF1E}, {"swift", 0xF05138}, {"xcode", 0x147EFB}, {"rust", 0},       {"python", 0x3776AB}, {"go", 0x00ADD8},
        {"android", 0x34A853},    {"ruby", 0xCC342D},  {"php", 0x777BB4},   {"dotnet", 0x512BD4}, {"flutter", 0x02569B},
        {"cplusplus", 0x00599C},  {"git", 0xF05032},   {"github", 0},       {"npm", 0xCB3837},  {"docker", 0x2496ED}};
    const auto it = colours.find(name);
    // A zero in the table means that the mark has no colour of its own: "rust" and "github" take
    // the text colour, as does a name the table lacks. It follows that pure black cannot be
    // entered as a brand colour.
    if (it == colours.end() || it->second == 0) return OT::text().in(widget);
    return OT::rgb(it->second);
}
}  // namespace BrandLogo

KindIcon::KindIcon(ProjectKind kind, int size, std::optional<std::string> symbol, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    // The step is at 34: an icon of 40 gets a symbol of 17 and the larger radius, one of 28 a
    // symbol of 14.
    radius_ = size >= 34 ? OTRadius::control + 1 : OTRadius::tiny + 1;
    symbolSize_ = size >= 34 ? 17 : 14;
    setKind(kind, std::move(symbol));
}

void KindIcon::setKind(ProjectKind kind, std::optional<std::string> symbol) {
    QString name = qs(symbol ? *symbol : std::string(kind.symbol()));
    // The outline form is preferred: "folder.fill" becomes "folder". If the symbol set has no such
    // name, the next line goes back to the full one.
    name.replace(u".fill"_s, QString());
    if (!OTSymbol::has(name)) name = qs(symbol ? *symbol : std::string(kind.symbol()));
    // A repaint is needed only for a new symbol, the one thing paintEvent takes from the kind. The
    // tooltip and accessible name are set regardless, since two kinds may share a symbol. update
    // only schedules the paint, so calling it before symbol_ changes is fine.
    if (name != symbol_) update();
    symbol_ = name;
    setToolTip(qs(kind.label()));
    setAccessibleName(qs(kind.label()));
}

void KindIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush(OT::sunken().in(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    const QRectF box((width() - symbolSize_) / 2, (height() - symbolSize_) / 2, symbolSize_, symbolSize_);
    OTSymbol::paint(p, symbol_, box, OTSymbol::Weight::regular, OT::text2().in(this));
}

// --- GitHubBadge ---

GitHubBadge::GitHubBadge(int size, bool ticked, QWidget* parent) : QWidget(parent), ticked_(ticked) {
    setFixedSize(size, size);
    setAccessibleName(u"GitHub"_s);
}

void GitHubBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = width() >= 56 ? OTRadius::card : OTRadius::small;
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush((ticked_ ? OT::accentSoft() : OT::sunken()).in(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    // The mark fills half the width: in a badge of 56 it is 28 wide and starts at 14.
    const double mark = width() / 2.0;
    OTSymbol::paint(p, u"github"_s, QRectF((width() - mark) / 2, (height() - mark) / 2, mark, mark), OTSymbol::Weight::regular,
                    (ticked_ ? OT::accentText() : OT::text2()).in(this));
    if (ticked_) {
        // About a quarter of the width, but at least 12: a badge of 56 gets 14.56, while one of 40
        // would get 10.4 and is raised to 12. It is drawn last, over the tile's lower right
        // corner, in both layout directions.
        const double tick = std::max(0.26 * width(), 12.0);
        OTSymbol::paint(p, u"checkmark.circle.fill"_s, QRectF(width() - tick, height() - tick, tick, tick), OTSymbol::Weight::regular,
                        OT::ok().in(this));
    }
}

// --- SidebarItem ---

SidebarItem::SidebarItem(std::optional<Sidebar::Section> s, const std::string& title, const QString& symbol, QWidget* parent)
    : QWidget(parent), section(s), title_(title) {
    // The GitHub row carries GitHub's own mark instead of its table symbol.
    mark_ = UI::symbol(s == Sidebar::Section::github ? u"github"_s : symbol, Ink::text2, 15);
    titleLabel_ = UI::label(title, OTType::body(), Ink::text);
    countLabel_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text3);
    countLabel_->setWordWrap(false);
    // The fixed minimum and trailing alignment keep short counts lined up from row to row.
    countLabel_->setMinimumWidth(28);
    countLabel_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(static_cast<int>(OTSpace::s), 5, 10, 5);
    layout->setSpacing(10);
    layout->addWidget(mark_);
    layout->addWidget(titleLabel_, 1);
    layout->addWidget(countLabel_);
    setMinimumHeight(30);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(qs(title));
    setAttribute(Qt::WA_Hover);
}

void SidebarItem::setSelected(bool selected) {
    selected_ = selected;
    repaint();
}

void SidebarItem::setCount(std::optional<int> count) {
    // No count leaves the label empty; a count of zero is passed on as a number.
    countLabel_->setText(count ? qs(L::n(*count)) : QString());
    setAccessibleName(qs(Sidebar::accessibility(title_, count)));
}

QString SidebarItem::countText() const { return countLabel_->text(); }

// Takes the place of QWidget::repaint for this class: it sets the inks of the mark and labels,
// then schedules a paint instead of painting at once. Changes of selection and hover both go
// through it.
void SidebarItem::repaint() {
    const Ink ink = selected_ ? Ink::accentText : Ink::text;
    mark_->setInk(selected_ ? Ink::accentText : Ink::text2);
    titleLabel_->setInk(ink);
    countLabel_->setInk(selected_ ? Ink::accentText : Ink::text3);
    update();
}

void SidebarItem::paintEvent(QPaintEvent*) {
    if (!selected_ && !hovering_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Selection wins over hover, so a selected row looks the same under the pointer.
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
    // Qt sends the release to the row that was pressed even if the pointer has left it, so sliding
    // off before letting go selects nothing.
    if (!rect().contains(event->position().toPoint())) return;
    OTMotion::press(this);
    if (onSelect) onSelect();
}

// --- SidebarView ---

namespace {
QWidget* header(const std::string& text) {
    // The holder carries the margins as well as the text, so hiding it removes the heading's whole
    // space.
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(static_cast<int>(OTSpace::s), 12, static_cast<int>(OTSpace::s), static_cast<int>(OTSpace::xs));
    auto* label = UI::label(text, OTType::overline(), Ink::text3);
    l->addWidget(label);
    return holder;
}
}  // namespace

SidebarView::SidebarView(QWidget* parent) : QWidget(parent) {
    setFixedWidth(static_cast<int>(OTLayout::sidebarWidth));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(static_cast<int>(OTSpace::s), 10, static_cast<int>(OTSpace::s) + 1, static_cast<int>(OTSpace::m));
    outer->setSpacing(1);
    auto addRow = [&](Sidebar::Section s) {
        auto* item = new SidebarItem(s, Sidebar::title(s), qs(Sidebar::symbol(s)));
        // The handler holds the view weakly and does nothing once the view is gone.
        QPointer<SidebarView> self(this);
        item->onSelect = [self, s] {
            if (!self) return;
            self->select(s);
            if (self->onSelect) self->onSelect(s);
        };
        items_[s] = item;
        outer->addWidget(item);
    };
    for (auto s : Sidebar::allSections()) {
        // Places are left out here and added by hand under the last heading, so a new place also
        // needs its own addRow call below or it has no row.
        if (!Sidebar::isPlace(s)) addRow(s);
    }
    foldersLabel_ = header(L::t("Folders", "المجلدات"));
    outer->addWidget(foldersLabel_);
    folders_ = new QVBoxLayout;
    folders_->setSpacing(1);
    outer->addLayout(folders_);
    outer->addWidget(header(L::t("Kept safe", "محفوظ بأمان")));
    addRow(Sidebar::Section::storage);
    addRow(Sidebar::Section::trash);
    outer->addStretch(1);
    disk_ = new DiskCard;
    outer->addSpacing(static_cast<int>(OTSpace::m));
    outer->addWidget(disk_);
    // The heading stays hidden until setFolders brings at least one folder.
    foldersLabel_->hide();
    // Comes after the rows are made, since select can only mark rows already in items_.
    select(Sidebar::Section::overview);
}

// Moves the highlight without calling onSelect, so code can mark a section without setting off
// what a click does. Folder rows are cleared too, which keeps a single highlight over both groups.
void SidebarView::select(Sidebar::Section section) {
    for (auto& [s, item] : items_) item->setSelected(s == section);
    for (auto& [p, item] : folderItems_) item->setSelected(false);
}

void SidebarView::selectFolder(const std::string& path) {
    for (auto& [s, item] : items_) item->setSelected(false);
    // A path that has no row leaves nothing highlighted.
    for (auto& [p, item] : folderItems_) item->setSelected(p == path);
}

void SidebarView::setCounts(const std::map<Sidebar::Section, int>& counts) {
    for (auto& [s, item] : items_) {
        item->setCount(Sidebar::shownCount(s, counts));
        // The rule is told whether the row is selected. It is asked only here, so moving the
        // highlight alone does not show or hide a row until counts are set again.
        item->setVisible(!Sidebar::rowHidden(s, counts, item->isSelected()));
    }
}

void SidebarView::setFolders(const Sidebar::Folders& folders, const std::optional<std::string>& selected) {
    // The rows are kept when nothing but counts differs. `selected` is not looked at on this path,
    // so the highlight stays where it is.
    if (Sidebar::onlyCountsChange(folderOrder_, folders)) {
        for (const auto& [path, count] : folders) {
            if (auto it = folderItems_.find(path); it != folderItems_.end()) it->second->setCount(count);
        }
        return;
    }
    // Deletion is put off because a rebuild can be reached from a folder row's own click, and the
    // row must outlive the handler still running in it.
    for (auto& [p, item] : folderItems_) item->deleteLater();
    folderItems_.clear();
    folderOrder_.clear();
    for (const auto& [path, count] : folders) {
        auto* item = new SidebarItem(std::nullopt, PathText::short_(path), u"folder"_s);
        item->setCount(count);
        item->setSelected(selected && *selected == path);
        QPointer<SidebarView> self(this);
        // The click comes after `folders` may be gone, so the handler keeps its own copy of the
        // path.
        const std::string p = path;
        item->onSelect = [self, p] {
            if (!self) return;
            self->selectFolder(p);
            if (self->onFolder) self->onFolder(p);
        };
        folders_->addWidget(item);
        folderItems_[path] = item;
        // Records the order on screen, which the next call compares with the new list.
        folderOrder_.push_back(path);
    }
    foldersLabel_->setVisible(!folders.empty());
}

SidebarItem* SidebarView::folderItem(const std::string& path) const {
    const auto it = folderItems_.find(path);
    return it == folderItems_.end() ? nullptr : it->second;
}

// isHidden tells whether the heading itself was hidden, so the answer also holds before the window
// is on screen, when isVisible would be false.
bool SidebarView::foldersShown() const { return !foldersLabel_->isHidden(); }

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OT::sunken().in(this));
    // The dividing line lies on the side facing the content, which is the left edge in a
    // right-to-left layout. The painter does not mirror it, so the side is chosen here.
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
    p.fillRect(x, 0, 1, height(), OT::line().in(this));
}
