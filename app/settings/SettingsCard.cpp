/*
 * Lays a settings card's views in one column and builds the small widgets the cards put there. A
 * card hands newly made views to fill, which retires the previous ones and makes the new ones
 * children of the card. askRebuild runs the window's callback directly, so fill can run again on
 * the same card before askRebuild returns.
 */
#include "app/settings/SettingsCard.h"

#include "language/L.h"
#include "ui/views/Theme.h"

#include <QVBoxLayout>

SettingsCard::SettingsCard(QWidget* parent) : GlassView(OTRadius::card, true, parent) {
    column_ = new QVBoxLayout(this);
    const int inset = static_cast<int>(OTSpace::l);
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(static_cast<int>(OTSpace::s));
}

void SettingsCard::fill(const QList<QWidget*>& views) {
    // takeAt only detaches the layout item: its widget stays a child of the card, so it is hidden
    // now to keep it from showing among the new views until its deferred deletion. Deleting the
    // item does not delete the widget.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Buttons keep their own width at the leading edge; the rest fill the card.
    // Shown at once, so the new page is measured (and found) right away.
    for (QWidget* view : views) {
        if (dynamic_cast<OTButton*>(view)) column_->addWidget(view, 0, Qt::AlignLeading);
        else column_->addWidget(view);
        view->show();
    }
}

void SettingsCard::askRebuild() const {
    if (changed) changed();
}

namespace SettingsParts {

QString tr2(std::string_view en, std::string_view ar) { return qs(L::t(en, ar)); }

OTButton* link(const QString& title, const QString& symbol, std::function<void()> pressed) {
    auto* button = new OTButton(title, OTButton::Kind::quiet, OTButton::Size::small, symbol);
    // The button is also the connection's context, so the handler and its captures go with it. An
    // empty pressed would throw at the click.
    QObject::connect(button, &QAbstractButton::clicked, button, [pressed = std::move(pressed)] { pressed(); });
    return button;
}

OTButton* button(const QString& title, OTButton::Kind kind, const QString& symbol, std::function<void()> pressed) {
    auto* made = new OTButton(title, kind, OTButton::Size::regular, symbol);
    QObject::connect(made, &QAbstractButton::clicked, made, [pressed = std::move(pressed)] { pressed(); });
    return made;
}

QWidget* spacer() {
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

InkLabel* line(const std::string& text, double size, QFont::Weight weight, Ink ink) {
    auto* label = UI::label(text, size, weight, ink);
    label->setPrefersOneLine(true);
    return label;
}

InkLabel* filling(InkLabel* label) {
    QSizePolicy policy = label->sizePolicy();
    // Only the horizontal policy changes, so the label's vertical policy and height-for-width flag
    // carry over.
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
    return label;
}

OTOrbLoader* spinner() { return new OTOrbLoader(16, OTOrbLoader::Mode::spin); }

}  // namespace SettingsParts
