/*
 * Gives windows the kit's colours and supplies its text label, app header and empty state.
 * OTWindow::style() attaches a keeper object to a window, which rewrites the palette when the look
 * changes. Labels resolve their own colour in a similar way and can cap their height at a number
 * of lines; that height takes a text layout to work out, so heights are remembered for as long as
 * the label's text, font and margins stay the same. The header and empty state are built from
 * these labels, and the empty state feeds its width back to them on resize.
 */
#include "ui/kit/OTWindow.h"

#include "ui/kit/OTMenuLook.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps a window's background on the kit's colour across look changes.
class BackgroundKeeper : public QObject {
public:
    // Owned by its window, and so deleted with it. The object name is the mark style() looks up,
    // so the two strings must stay equal.
    explicit BackgroundKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName(u"ot.background"_s);
        window->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && OT::isAppearanceChange(event)) apply();
        return false;
    }

private:
    // Plain Qt children (fields, menus, stock buttons) read their colours from
    // the palette, so it follows the look too: otherwise a dark window would
    // keep dark text on its dark background.
    void apply() {
        QPalette palette = window_->palette();
        const QColor bg = OT::background().in(window_);
        const QColor fg = OT::text().in(window_);
        // setPalette() sends the window a palette change event of its own, so when the two main
        // colours already match, nothing is set again.
        if (palette.color(QPalette::Window) == bg && palette.color(QPalette::WindowText) == fg) return;
        palette.setColor(QPalette::Window, bg);
        palette.setColor(QPalette::WindowText, fg);
        palette.setColor(QPalette::Text, fg);
        palette.setColor(QPalette::ButtonText, fg);
        palette.setColor(QPalette::Base, OT::raised().in(window_));
        palette.setColor(QPalette::Button, OT::surface().in(window_));
        palette.setColor(QPalette::PlaceholderText, OT::text3().in(window_));
        palette.setColor(QPalette::Mid, OT::line().in(window_));
        window_->setPalette(palette);
        window_->setAutoFillBackground(true);
    }
    QWidget* window_;
};

}  // namespace

namespace OTWindow {

void style(QWidget* window) {
    // The menus and pop-up lists of a kit window's app take the kit's look too.
    OTMenuLook::everywhere();
    // Styling a window twice adds no second keeper. The search covers direct children, so a keeper
    // inside a nested styled widget isn't taken for this window's own.
    if (!window || window->findChild<QObject*>(u"ot.background"_s, Qt::FindDirectChildrenOnly)) return;
    new BackgroundKeeper(window);
}

}  // namespace OTWindow

// --- Labels ---

int OTOneLineWidth(const QLabel& label) {
    // Measures each typed line on its own and keeps the widest: 57.2 px becomes 58 + 3 = 61, plus
    // margins.
    const QFontMetricsF metrics(label.font());
    double widest = 0;
    for (const auto& line : label.text().split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins m = label.contentsMargins();
    // Rounded up with a little room: shaped text (Arabic) can lay out a
    // fraction wider than its advance, which would wrap its last word.
    return static_cast<int>(std::ceil(widest)) + 3 + m.left() + m.right() + 2 * label.margin();
}

// The remembered heights hold only while these six properties stay as they were; a further
// property that affects the height would have to be added here and in remember().
bool OTLabelHeights::sameAs(const QLabel& label) const {
    return label.wordWrap() == wraps_ && label.margin() == margin_ && label.indent() == indent_ &&
           label.contentsMargins() == contents_ && label.text() == text_ && label.font() == font_;
}

void OTLabelHeights::remember(const QLabel& label) const {
    clear();
    text_ = label.text();
    font_ = label.font();
    wraps_ = label.wordWrap();
    margin_ = label.margin();
    indent_ = label.indent();
    contents_ = label.contentsMargins();
}

void OTLabelHeights::clear() const {
    known_.fill({});
    next_ = 0;
}

OTTextLabel::OTTextLabel(const QString& text, const QFont& font, const OT::Pair& color, int lines, QWidget* parent)
    : QLabel(text, parent), color_(color), lines_(lines) {
    setFont(font);
    // A one-line label keeps its text on one line; others wrap at word ends.
    setWordWrap(lines != 1);
    // Text past the last line is cut off below it, never half-shown above and below.
    if (lines >= 2) setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Wraps rather than widening its container.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyColor();
}

void OTTextLabel::setColor(const OT::Pair& color) {
    color_ = color;
    applyColor();
}

void OTTextLabel::setPreferredWidth(int width) {
    preferredWidth_ = width;
    updateGeometry();
}

namespace {

// The height of one line of `text` as laid out: Arabic comes from a fallback
// face whose lines are taller than the label font's own.
int lineHeight(const QString& text, const QFont& font) {
    // An empty text is measured as one space, so it still has a line's height.
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int laid = line.isValid() ? static_cast<int>(std::ceil(line.height())) : 0;
    return std::max(laid, QFontMetrics(font).lineSpacing());
}

}  // namespace

int OTTextLabel::heightForWidth(int width) const {
    return heights_.at(*this, width, [this](int w) {
        int h = QLabel::heightForWidth(w);
        // With 3 wrapped lines of 19 px and a limit of 2, 57 is cut to 38; a limit of 0 leaves the
        // height alone.
        if (lines_ > 0) h = std::min(h, lines_ * lineHeight(text(), font()));
        return h;
    });
}

QSize OTTextLabel::sizeHint() const {
    QSize s = QLabel::sizeHint();
    if (preferredWidth_ > 0) {
        // Short text asks for its own width: 90 px under a preferred 300 gives 90, while 500 px
        // gives 300 and the height of the wrapped text.
        const int w = std::min(OTOneLineWidth(*this), preferredWidth_);
        s = QSize(w, heightForWidth(w));
    } else if (lines_ > 0) {
        s.setHeight(std::min(s.height(), lines_ * lineHeight(text(), font())));
    }
    return s;
}

QSize OTTextLabel::minimumSizeHint() const {
    QSize s = QLabel::minimumSizeHint();
    if (lines_ > 0) s.setHeight(std::min(s.height(), lines_ * lineHeight(text(), font())));
    return s;
}

bool OTTextLabel::event(QEvent* e) {
    // These can change the layout without changing what sameAs() compares, so the heights are
    // dropped by hand.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::LayoutDirectionChange) heights_.clear();
    // The colour is resolved against this widget, so it is worked out again when the label gets a
    // new parent or is shown.
    if (OT::isAppearanceChange(e) || e->type() == QEvent::ParentChange || e->type() == QEvent::Show) applyColor();
    return QLabel::event(e);
}

void OTTextLabel::applyColor() {
    const QColor c = color_.in(this);
    QPalette palette = this->palette();
    // setPalette() sends an event back through event(), so an unchanged colour stops here.
    if (palette.color(QPalette::WindowText) == c) return;
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::Text, c);
    setPalette(palette);
}

OTTextLabel* OTLabel(const QString& text, const QFont& font, const OT::Pair& color, int lines, std::optional<int> width,
                     QWidget* parent) {
    // A font with no families, or one equal to the default QFont, counts as no choice and becomes
    // the body font.
    const QFont shown = font.families().isEmpty() || font == QFont() ? OTType::body() : font;
    auto* label = new OTTextLabel(text, shown, color, lines, parent);
    if (width) label->setPreferredWidth(*width);
    return label;
}

// --- App header ---

OTAppHeader::OTAppHeader(const QString& name, const QIcon* icon, int size, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignVCenter);
    const QIcon shown = icon ? *icon : QApplication::windowIcon();
    auto* image = new QLabel(this);
    image->setFixedSize(size, size);
    // With neither a given icon nor an application icon the square stays blank but keeps its size,
    // so the name doesn't move.
    if (!shown.isNull()) image->setPixmap(shown.pixmap(QSize(size, size), devicePixelRatioF()));
    image->setScaledContents(true);
    image->setAccessibleName(QString());
    row->addWidget(image);
    row->addWidget(OTLabel(name, OTType::bodyStrong(), OT::text(), 1, std::nullopt, this));
    setAccessibleName(name);
}

// --- Empty state ---

OTEmptyState::OTEmptyState(const QString& symbol, const QString& title, const QString& message, QWidget* action,
                           QWidget* parent)
    : QWidget(parent),
      heading_(OTLabel(title, OTType::heading(), OT::text(), 0, maxWidth, this)),
      body_(OTLabel(message, OTType::body(), OT::text2(), 0, maxWidth, this)),
      tile_(new OTTintedView(OT::hover(), 12, std::nullopt, this)),
      action_(action),
      stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(10);
    stack_->setAlignment(Qt::AlignCenter);
    tile_->setFixedSize(44, 44);
    // The symbol, centred on the tile; an unknown name leaves the tile empty.
    auto* glyph = new OTPaintedView(
        [symbol](QPainter& p, const QRectF& bounds) {
            OTSymbol::paint(p, symbol, bounds, OTSymbol::Weight::regular, OT::text2().now());
        },
        tile_);
    glyph->setGeometry(12, 12, 20, 20);
    heading_->setAlignment(Qt::AlignHCenter);
    body_->setAlignment(Qt::AlignHCenter);
    heading_->setMaximumWidth(maxWidth);
    body_->setMaximumWidth(maxWidth);
    stack_->addWidget(tile_, 0, Qt::AlignHCenter);
    // The layout already leaves 10 between neighbours, so 4 more makes 14 here; in the same way 6
    // more makes 16 above the action.
    stack_->addSpacing(14 - stack_->spacing());
    stack_->addWidget(heading_, 0, Qt::AlignHCenter);
    stack_->addWidget(body_, 0, Qt::AlignHCenter);
    if (action_) {
        action_->setParent(this);
        stack_->addSpacing(16 - stack_->spacing());
        stack_->addWidget(action_, 0, Qt::AlignHCenter);
    }
}

void OTEmptyState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The labels wrap at the real width when it is below maxWidth. Their maximum is reset along
    // with it, so they can grow back when the widget widens.
    const int w = std::min(width(), maxWidth);
    bool changed = false;
    for (OTTextLabel* label : {heading_, body_}) {
        // An unchanged width is skipped, because setPreferredWidth() asks for a new layout, which
        // could resize this widget again. Zero is skipped because a preferred width of 0 means
        // none.
        if (w > 0 && std::abs(label->preferredWidth() - w) > 0) {
            label->setPreferredWidth(w);
            label->setMaximumWidth(w);
            changed = true;
        }
    }
    if (changed) stack_->invalidate();
}
