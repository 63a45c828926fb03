/*
 * Builds a window whose sidebar chooses what fills the scroll area beside it, along with the rows,
 * cards and switches such pages are made of. The constructor settles the start page from the
 * stored id, creates the lasting parts in `build` and then calls `show(id)`, which needs those
 * parts. Sidebar presses and `present` with a page go through that same method: it stores the id,
 * marks the matching item, empties the stack and refills it with new views from `make`. The
 * heading and help labels live as long as the window, while the views last until the next page is
 * shown.
 */
#include "ui/kit/OTSettings.h"

#include "platform/Defaults.h"
#include "language/OTLanguage.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTNotice.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QPointer>

#include <algorithm>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

QString word(const char* key) { return QString::fromStdString(OTLanguage::localized(key)); }

// The desktop keeps its own title bar, so the page and the sidebar need no
// room for window buttons above their content.
constexpr int listTop = 12;
constexpr int pageTop = 32;
constexpr int pageSide = 32;

// The styled text may differ from the title, so the accessible name is set from the title as it
// was passed in.
QLabel* overline(const QString& title, QWidget* parent) {
    const auto styled = OTType::overlineText(title);
    auto* label = OTLabel(styled.text, styled.font, styled.color, 1, std::nullopt, parent);
    label->setAccessibleName(title);
    return label;
}

// Takes a page's old view (or the row holding it) off the page; the heading
// and help line stay for the next page.
void dropPageItem(QLayoutItem* item, QWidget* title, QWidget* help) {
    // A row's layout is emptied first, because deleting a layout does not delete the widgets
    // placed in it. Spacers have neither a layout nor a widget and go straight to the delete at
    // the end.
    if (QLayout* inner = item->layout())
        while (QLayoutItem* child = inner->takeAt(0)) dropPageItem(child, title, help);
    if (QWidget* w = item->widget()) {
        // Hidden at once, since `deleteLater` waits for the event loop and the old view would stay
        // visible under the new page. The delay also lets a control on the page cause the rebuild
        // from its own signal.
        w->hide();
        if (w != title && w != help) w->deleteLater();
    }
    // `takeAt` hands the item to the caller, so it must be deleted here; a widget's item does not
    // own the widget.
    delete item;
}

}  // namespace

// --- Sidebar item ---

OTSettingsSidebarItem::OTSettingsSidebarItem(const QString& title, const QString& symbol,
                                             std::function<void()> pressed, QWidget* parent)
    : OTControl(0.98, false, false, parent), symbol_(symbol), pressed_(std::move(pressed)) {
    // Being checkable, the button flips its own check mark on a click before `clicked` arrives.
    // The window's `show` then sets the mark on every item again, so clicking the current page's
    // item leaves it selected.
    setCheckable(true);
    setText(title);
    setFixedHeight(itemHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    icon_ = new QLabel(this);
    icon_->setFixedWidth(18);
    icon_->setAlignment(Qt::AlignCenter);
    // The labels cover most of the row; letting mouse events through keeps presses and hover on
    // the button itself.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ = new QLabel(title, this);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon_);
    row->addWidget(label_, 1);
    setAccessibleName(title);
    OTAccess::setRole(this, QAccessible::Button);
    connect(this, &QAbstractButton::clicked, this, [this] { press(); });
    restyle();
}

void OTSettingsSidebarItem::setSelected(bool selected) {
    setChecked(selected);
    restyle();
    QAccessible::State changed;
    // This flag says which part of the state changed, not its new value, so it is true for
    // deselecting as well. The reader takes the value from the button.
    changed.checked = true;
    QAccessibleStateChangeEvent note(this, changed);
    QAccessible::updateAccessibility(&note);
}

void OTSettingsSidebarItem::press() {
    if (pressed_) pressed_();
}

// Selection wins over hover: a selected item looks the same with the pointer on it.
QColor OTSettingsSidebarItem::background() const {
    if (isSelected()) return OT::accentSoft().in(this);
    if (isHovering()) return OT::hover().in(this);
    return Qt::transparent;
}

QColor OTSettingsSidebarItem::ink() const { return (isSelected() ? OT::accentText() : OT::text()).in(this); }
QColor OTSettingsSidebarItem::tint() const { return (isSelected() ? OT::accentText() : OT::text2()).in(this); }

// Adds up the row as the constructor lays it out: margin, icon, gap, label, margin. A label 80
// wide gives 10 + 18 + 8 + 80 + 10 = 126. Changing the margins, icon width or spacing there means
// changing the sum here.
QSize OTSettingsSidebarItem::sizeHint() const {
    return {10 + 18 + 8 + label_->sizeHint().width() + 10, itemHeight};
}

// Font, palette and pixmap are stored in the labels rather than worked out when painting, so this
// must run again after a change of selection or appearance.
void OTSettingsSidebarItem::restyle() {
    label_->setFont(isSelected() ? OTType::bodyStrong() : OTType::body());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ink());
    label_->setPalette(palette);
    const QImage image = OTSymbol::image(symbol_, 15, OTSymbol::Weight::medium, tint(), {}, devicePixelRatioF());
    // A null image clears the pixmap, while the icon label keeps its fixed width, so titles stay
    // aligned with or without a symbol.
    icon_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    update();
}

void OTSettingsSidebarItem::keyPressEvent(QKeyEvent* event) {
    // Space is the button's own; Return and Enter press too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Calls the action directly instead of `click()`, so the check mark is not flipped on the
        // way.
        press();
        return;
    }
    OTControl::keyPressEvent(event);
}

bool OTSettingsSidebarItem::event(QEvent* event) {
    // The base class handles the event first, so that the restyling below works from the state the
    // event leads to.
    const bool handled = OTControl::event(event);
    if (OT::isAppearanceChange(event) || event->type() == QEvent::Enter || event->type() == QEvent::Leave ||
        event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        restyle();
    return handled;
}

void OTSettingsSidebarItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    begin(p, false);
    const QColor fill = background();
    // The transparent resting state has alpha 0 and is skipped, leaving the sidebar's colour
    // showing through.
    if (fill.alpha() > 0) p.fillPath(OTKit::rounded(QRectF(rect()), 10), fill);
    paintFocus(p, 10);
}

// --- Window ---

OTSettingsWindow::OTSettingsWindow(const QString& appName, std::optional<QString> own,
                                   std::vector<OTSettingsPage> pages, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Window), pages_(std::move(pages)), own_(std::move(own)), defaults_(&defaults) {
    // Must come before `pages_.front()`, which is undefined on an empty vector. The member is
    // tested because the parameter has already been moved from.
    if (pages_.empty()) throw std::invalid_argument("a settings window needs at least one page to start on");
    const auto remembered = defaults_->string(rememberKey);
    // The first page is the fallback: with pages "a" and "b", a stored "b" starts on "b", but a
    // stored "c" that matches no page starts on "a".
    current_ = pages_.front().id;
    if (remembered)
        for (const auto& p : pages_)
            if (p.id == QString::fromStdString(*remembered)) current_ = p.id;

    // The name is put in after the lookup, so a translation can place it wherever its word order
    // needs.
    setWindowTitle(word("%@ Settings").replace(u"%@"_s, appName));
    resize(startSize);
    setMinimumSize(minSize);
    OTWindow::style(this);
    build();
    show(current_);
}

void OTSettingsWindow::build() {
    auto* sidebar = new OTTintedView(OT::sunken(), 0, std::nullopt, this);
    sidebar->setFixedWidth(sidebarWidth);
    list_ = new QWidget(sidebar);
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(12, listTop, 12, 12);
    column->setSpacing(2);
    OTAccess::setRole(list_, QAccessible::List);
    list_->setAccessibleName(word("Settings pages"));
    auto* sideFill = new QVBoxLayout(sidebar);
    sideFill->setContentsMargins(0, 0, 0, 0);
    sideFill->addWidget(list_);
    sideFill->addStretch(1);
    for (const auto& p : pages_) {
        const QString id = p.id;
        // The callback holds a guarded pointer and its own copy of the id, so it depends neither
        // on the loop's variables nor on the window still existing.
        QPointer<OTSettingsWindow> self(this);
        auto* item = new OTSettingsSidebarItem(p.title, p.symbol, [self, id] {
            if (self) self->show(id);
        });
        // Ids have to be unique: the map holds one item per id, and `show` takes the first page
        // that matches.
        items_[id] = item;
        column->addWidget(item);
    }

    pageTitle_ = OTLabel({}, OTType::page(), OT::text(), 0, std::nullopt, this);
    OTAccess::setRole(pageTitle_, QAccessible::StaticText);
    pageHelp_ = OTLabel({}, OTType::body(), OT::text2(), 0, pageWidth, this);

    page_ = new OTFlippedStack;
    page_->stack()->setContentsMargins(pageSide, pageTop, pageSide, pageSide);
    // With no automatic spacing, the gaps on a page are exactly the spacers that `show` adds.
    page_->stack()->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so content has to fit across it; there is no
    // horizontal scroll bar to reach the rest.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(page_);
    page_->setAutoFillBackground(false);  // after: the scroll area turns it on

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(sidebar);
    root->addWidget(new OTDivider(true, this));
    root->addWidget(scroll_, 1);
}

// Returns null for an id that has no sidebar item.
OTSettingsSidebarItem* OTSettingsWindow::item(const QString& id) const {
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second;
}

void OTSettingsWindow::show(const QString& id) {
    const auto found = std::find_if(pages_.begin(), pages_.end(), [&](const OTSettingsPage& p) { return p.id == id; });
    // Leaves before anything is stored or cleared, so an unknown id keeps both the page on screen
    // and the remembered one.
    if (found == pages_.end()) return;
    current_ = id;
    defaults_->set(rememberKey, id.toStdString());
    for (auto& [itemId, item] : items_) item->setSelected(itemId == id);

    QVBoxLayout* stack = page_->stack();
    // The heading and help line are kept; everything the page made before goes.
    while (QLayoutItem* old = stack->takeAt(0)) {
        dropPageItem(old, pageTitle_, pageHelp_);
    }
    pageTitle_->setText(found->title);
    stack->addWidget(pageTitle_);
    // Needed each time, because `dropPageItem` hid the kept labels while emptying the stack.
    pageTitle_->show();
    pageHelp_->setText(found->help.value_or(QString()));
    if (found->help) {
        stack->addSpacing(4);
        stack->addWidget(pageHelp_, 0, Qt::AlignLeading);
        pageHelp_->show();
    } else {
        pageHelp_->hide();
    }
    // A page without a `make` function shows just its heading and help line.
    const QList<QWidget*> views = found->make ? found->make() : QList<QWidget*>{};
    for (QWidget* view : views) {
        stack->addSpacing(OTSpace::xl);
        // As wide as the page allows, up to the page width, from the leading
        // edge: what the view cannot take goes to the spacer after it.
        view->setMaximumWidth(pageWidth);
        // With 736 pixels between the margins, the view stops at 560 and the spacer takes 176;
        // with 500, the view gets all of it and the spacer shrinks to nothing.
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(view, 1);
        line->addStretch(0);
        stack->addLayout(line);
        // Comes after `addLayout`, which gives the view its parent; a view still without one would
        // open as a window of its own.
        view->show();
    }
    // Takes the spare height, so a short page stays at the top instead of spreading out.
    stack->addStretch(1);
    page_->setAccessibleName(found->title);
    // Lays the page out now rather than on the next pass of the event loop, before the scroll
    // position is reset.
    stack->activate();
    scroll_->verticalScrollBar()->setValue(0);
}

// Without a page, the views built last come back as they are; `make` does not run again.
void OTSettingsWindow::present(const std::optional<QString>& page) {
    if (page) show(*page);
    // Qualified to make plain that this puts the window on screen, unlike the overload that takes
    // an id.
    QWidget::show();
    raise();
    activateWindow();
}

// --- Switch ---

OTSwitch::OTSwitch(bool on, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(on);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    OTAccess::setRole(this, QAccessible::CheckBox);
}

// Off, the track is a solid mid grey (text3) rather than the faint tint of
// `fill`: a switch a user cannot tell from its card is a control they never find.
QColor OTSwitch::track() const { return (isChecked() ? OT::accent() : OT::text3()).in(this); }

bool OTSwitch::event(QEvent* event) {
    // Colours are looked up while painting, so a repaint is enough to pick up a new appearance.
    if (OT::isAppearanceChange(event)) update();
    return QAbstractButton::event(event);
}

void OTSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.4);
    // At 32 by 18 the track spans 0.5 to 31.5 across and is 17 high, so the end radius is 8.5 and
    // the knob 13. Off, the knob runs from 2.5 to 15.5; on, from 16.5 to 29.5.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = bounds.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(track());
    p.drawRoundedRect(bounds, r, r);
    const double knob = bounds.height() - 4;
    // The knob sits at the trailing end when on, mirrored with the layout.
    QRectF dot(bounds.left() + 2, bounds.top() + 2, knob, knob);
    if (isChecked()) dot.moveRight(bounds.right() - 2);
    p.setBrush(OT::onAccent().in(this));
    p.drawEllipse(OTMirror::rect(this, dot));
    if (hasFocus()) {
        QColor ring = OT::accent().in(this);
        ring.setAlphaF(0.5f);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(-0.5, -0.5, 0.5, 0.5), r, r);
    }
}

// --- Row ---

OTSettingRow::OTSettingRow(const QString& title, const std::optional<QString>& detail, QWidget* control,
                           QWidget* parent)
    : QWidget(parent), control_(control) {
    titleLabel_ = OTLabel(title, OTType::body(), OT::text(), 0, std::nullopt, this);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(titleLabel_);
    if (detail) {
        detailLabel_ = OTLabel(*detail, OTType::small(), OT::text2(), 0, std::nullopt, this);
        text->addWidget(detailLabel_);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(16);
    row->addLayout(text, 1);
    if (control_) {
        // The fixed policy together with the text's stretch of 1 gives the row's spare width to
        // the text.
        control_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(control_, 0, Qt::AlignVCenter);
        // A name the control already has is kept, such as the label set by `toggle`; otherwise the
        // row's title names it.
        if (control_->accessibleName().isEmpty()) control_->setAccessibleName(title);
    }
    setMinimumHeight(44);
}

OTSwitch* OTSettingRow::toggle(bool on, const QString& label, std::function<void(bool)> changed) {
    auto* s = new OTSwitch(on);
    s->setAccessibleName(label);
    s->setToolTip(label);
    // Connected after the switch has its starting value, so `changed` does not run for that. It
    // does run for later calls to `setChecked` that alter the state, not just for clicks. An empty
    // function is left unconnected, since calling it would throw.
    if (changed) QObject::connect(s, &QAbstractButton::toggled, s, std::move(changed));
    return s;
}

// --- Section ---

OTSettingsSection::OTSettingsSection(const QString& title, const std::optional<QString>& help,
                                     const std::vector<OTSettingRow*>& rows, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A page made of one section may leave its title to the page heading.
    if (!title.isEmpty()) column->addWidget(overline(title, this));
    if (help) {
        if (!title.isEmpty()) column->addSpacing(6);
        column->addWidget(OTLabel(*help, OTType::small(), OT::text2(), 0, std::nullopt, this));
    }
    // The gap belongs to the text above the card; with neither title nor help, the card starts at
    // the very top.
    if (!title.isEmpty() || help) column->addSpacing(8);
    card_ = new OTCard(10, this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addWidget(card_);
    for (OTSettingRow* row : rows) add(row);
    OTAccess::setRole(this, QAccessible::Grouping);
    setAccessibleName(title);
}

void OTSettingsSection::add(OTSettingRow* row) {
    // The divider goes in before each row but the first, so three rows make five layout items and
    // no line ends the card.
    if (rows_->count() > 0) rows_->addWidget(new OTDivider(false, card_));
    rows_->addWidget(row);
}

int OTSettingsSection::rowCount() const {
    int n = 0;
    for (int i = 0; i < rows_->count(); ++i)
        if (dynamic_cast<OTSettingRow*>(rows_->itemAt(i)->widget())) ++n;
    return n;
}

// --- Section header ---

OTSectionHeader::OTSectionHeader(const QString& title, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(overline(title, this), 0, Qt::AlignVCenter);
    if (trailing) {
        // The stretch pushes the trailing view to the far end; in the other branch it keeps the
        // title at the leading edge.
        row->addStretch(1);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    } else {
        row->addStretch(1);
    }
}
