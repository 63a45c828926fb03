#include "ui/dialogs/DialogBody.h"

#include "ui/dialogs/Dialog.h"
#include "ui/views/MoreBelow.h"
#include "ui/views/Theme.h"
#include "ui/views/Tips.h"
#include "ui/dialogs/rules/DialogRules.h"

#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

std::optional<double> DialogBody::screenHeightOverride;

namespace {

// A scroll area as tall as its column, up to the cap; then it scrolls.
// Once it has its width, the column's height is the one it has at that
// width: the column's own size hint is taken at a width of its guessing,
// narrower than the card, where its wrapped lines break more often, and the
// height they would take there was left as empty space inside the card.
// (Not a height-for-width of its own: the card is centred in the window, and
// its layout would ask that at the window's width, not the card's.)
class ColumnScroll final : public QScrollArea {
public:
    int capHeight = 600;
    QSize sizeHint() const override {
        if (!widget()) return {0, 0};
        const QSize hint = widget()->sizeHint();
        int height = hint.height();
        if (width_ > 0 && widget()->hasHeightForWidth()) height = widget()->heightForWidth(width_);
        return {hint.width(), std::min(height, capHeight)};
    }
    QSize minimumSizeHint() const override { return {0, std::min(capHeight, sizeHint().height())}; }

protected:
    // A column that changes height inside (a list grown to its room, a
    // warning shown) has the card follow it: the scroll area asks again for
    // the height it is given.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        const int width = maximumViewportSize().width();
        if (width == width_) return;
        width_ = width;
        updateGeometry();
    }

private:
    int width_ = 0;
};

std::optional<double> heightOf(const QScreen* screen) {
    if (!screen) return std::nullopt;
    return screen->availableGeometry().height();
}

}  // namespace

DialogBody::DialogBody() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DialogRules::footerGap);
}

void DialogBody::set(const std::vector<QWidget*>& views) {
    // A view shown again (a panel that stays while the buttons change) is
    // moved into the new column, not deleted with the old one.
    for (auto* old : shown_)
        if (std::find(views.begin(), views.end(), old) == views.end()) old->deleteLater();
    if (scroll_) scroll_->deleteLater();
    scroll_ = nullptr;
    footer_ = nullptr;
    shown_ = views;

    std::vector<QWidget*> inColumn = views;
    if (!inColumn.empty() && inColumn.back()->objectName() == Dialog::buttonsID) {
        footer_ = inColumn.back();
        inColumn.pop_back();
    }
    column_ = UI::column(inColumn, 12, UI::Across::wrappedLabels);
    auto* scroll = new ColumnScroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UI::selfHidingScrollBars(scroll);
    UI::moreBelowCue(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(column_);
    // Set after handing it over: the scroll area makes its widget fill with
    // the window's colour, which would show as a grey block on the card.
    column_->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scroll_ = scroll;

    layout()->addWidget(scroll_);
    if (footer_) layout()->addWidget(footer_);
    updateCap();
    Tips::fill(this);
}

std::optional<double> DialogBody::screenHeight() const {
    if (screenHeightOverride) return screenHeightOverride;
    if (window() && window()->isWindow() && window()->screen() && window() != this) return heightOf(window()->screen());
    return heightOf(QGuiApplication::primaryScreen());
}

void DialogBody::updateCap() {
    std::optional<double> footer;
    if (footer_) footer = footer_->sizeHint().height();
    cap_ = static_cast<int>(DialogRules::columnCap(screenHeight(), footer));
    if (auto* scroll = static_cast<ColumnScroll*>(scroll_)) {
        scroll->capHeight = cap_;
        scroll->setMaximumHeight(cap_);
        scroll->updateGeometry();
    }
}

double DialogBody::tallest(const QWidget* window) {
    if (screenHeightOverride) return DialogRules::tallest(screenHeightOverride);
    if (window && window->screen()) return DialogRules::tallest(heightOf(window->screen()));
    return DialogRules::tallest(heightOf(QGuiApplication::primaryScreen()));
}

void DialogBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCap();
}
