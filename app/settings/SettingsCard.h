#pragma once
// One card of the Settings page: the family's glass surface holding a column
// of views. A card owns what it shows and refills itself from each new state
// it is given; the old views go after the current event, so a press that
// refilled its own card finishes on a live button. A card that changed what
// it shows on its own (a press, an answer from a worker) asks the window to
// rebuild through `changed`: the window then reads the state again and
// re-fits the page. GUI thread only.
//
// The small builders below are the cards' shared look.

#include "ui/kit/Kit.h"
#include "ui/views/Glass.h"
#include "ui/views/Labels.h"

#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QVBoxLayout;

class SettingsCard : public GlassView {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent = nullptr);

    // Set by the window: re-read the state and rebuild the page.
    std::function<void()> changed;

protected:
    // Replaces the card's views with `views`, top to bottom.
    void fill(const QList<QWidget*>& views);
    // Asks the window for a rebuild; nothing while no window listens.
    void askRebuild() const;

private:
    QVBoxLayout* column_;
};

namespace SettingsParts {

QString tr2(std::string_view en, std::string_view ar);
// A quiet text button standing in for a link.
OTButton* link(const QString& title, const QString& symbol, std::function<void()> pressed);
OTButton* button(const QString& title, OTButton::Kind kind, const QString& symbol, std::function<void()> pressed);
// Takes the room its row has left.
QWidget* spacer();
// A label that keeps to one line while its row has room for it.
InkLabel* line(const std::string& text, double size, QFont::Weight weight, Ink ink);
// Takes the room its row has left; still as tall as its wrapped lines.
InkLabel* filling(InkLabel* label);
OTOrbLoader* spinner();

}  // namespace SettingsParts
