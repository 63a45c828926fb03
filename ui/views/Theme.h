#pragma once
// The app's view builders and base views on the design kit: symbols, stacks,
// hairlines, filled views with edge lines, and the colour of a palette role
// for a widget. Every screen of the main window is made of these and of the
// labels in Labels.h.

#include "ui/kit/OT.h"
#include "ui/kit/OTNotice.h"
#include "ui/kit/OTWindow.h"
#include "ui/views/Labels.h"
#include "ui/views/rules/Ink.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// The kit's colour pair of a palette role.
const OT::Pair& pairOf(Ink ink);
// The role resolved under the widget's look; transparent for none and clear.
QColor inkColor(Ink ink, const QWidget* widget);

// A UTF-8 text as a QString: the one conversion every view and the app use.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// Sides of a view that carry a one-pixel line.
enum Edge : unsigned { edgeTop = 1, edgeBottom = 2, edgeLeft = 4, edgeRight = 8 };

// A colour fill with optional one-pixel lines in the kit's line colour on
// chosen sides; colours follow the look.
class FilledView : public QWidget {
    Q_OBJECT
public:
    explicit FilledView(const OT::Pair& fill, unsigned edges = 0, QWidget* parent = nullptr);
    void setEdges(unsigned edges);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OT::Pair fill_;
    unsigned edges_ = 0;
};

// A one-pixel line in the kit's line colour.
using HairlineView = OTDivider;

// A symbol from the kit, tinted with a palette role and repainted with the look.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, Ink ink, double size = 13, QWidget* parent = nullptr);
    void setInk(Ink ink);
    const QString& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    Ink ink_;
    double size_;
};

class QAbstractScrollArea;
class QScrollArea;

namespace UI {
// The system font of the kit's size nearest to `size`.
QFont font(double size, QFont::Weight weight = QFont::Normal);
// A label in the interface's digits that wraps by words and never truncates.
InkLabel* label(const std::string& text, double size = 13, QFont::Weight weight = QFont::Normal, Ink ink = Ink::text);
InkLabel* label(const std::string& text, const QFont& font, Ink ink = Ink::text);
InkLabel* wrapping(const std::string& text, double size = 13, Ink ink = Ink::text2, int width = 0);
// An overline heading (upper-cased where the script has capitals).
InkLabel* section(const std::string& text);
SymbolView* symbol(const QString& name, Ink ink, double size = 13);
QWidget* hairline(bool vertical = false);
// Scroll bars drawn over the content that show while it scrolls and fade
// after: the content keeps its whole width, so a list lines up with its
// column headings.
void selfHidingScrollBars(QAbstractScrollArea* area);
// A frameless area that scrolls its content up and down (never sideways)
// with self-hiding bars; the content follows the area's width.
QScrollArea* scrollingPage(QWidget* content = nullptr);
// Where a line starts in the interface language, whatever its first letter:
// QLabel takes a plain text's side from it, so a name in Latin letters would
// sit on the left of an Arabic column.
Qt::Alignment leading();
// A row of widgets, centred vertically.
QWidget* row(const std::vector<QWidget*>& views, int spacing = 8);
// How the members of a column sit across its width.
enum class Across {
    // At their own width on the leading side: suits fixed-size members only,
    // a wrapping label would not learn the width it is shown at.
    leading,
    // Stretched to the column's width, so wrapping labels inside get it.
    full,
    // Labels are made to wrap and sit on the leading side at their own
    // width; every other view spans the column (a dialog's body).
    wrappedLabels,
};
// A vertical stack of the views, `spacing` apart, with no margins.
QWidget* column(const std::vector<QWidget*>& views, int spacing = 8, Across across = Across::leading);
}  // namespace UI
