#include "ui/views/Tips.h"

#include "language/L.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTTone.h"
#include "ui/views/DotView.h"
#include "ui/views/KindIcon.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace {

// A text counts when something is left after trimming; a trailing ellipsis
// belongs to the control's title ("Choose a Folder…"), not to its name.
std::optional<QString> yielded(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t.endsWith(QChar(0x2026))) t.chop(1);
    return t;
}

template <typename... Texts>
std::optional<QString> firstOf(const Texts&... texts) {
    std::optional<QString> found;
    ((found = found ? found : yielded(texts)), ...);
    return found;
}

// A label that shows a picture and no text is an image, not a text.
bool isImage(const QWidget* view) {
    const auto* label = qobject_cast<const QLabel*>(view);
    if (label) return label->text().isEmpty() && !label->pixmap().isNull();
    return dynamic_cast<const SymbolView*>(view) != nullptr;
}

bool isTextField(const QWidget* view) {
    if (qobject_cast<const QLineEdit*>(view)) return true;
    return qobject_cast<const QLabel*>(view) && !isImage(view);
}

bool isScrollPart(const QWidget* view) {
    if (qobject_cast<const QAbstractScrollArea*>(view)) return true;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(view->parentWidget());
    return area && area->viewport() == view;
}

QString textOf(const QWidget* field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(field)) return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(field)) return label->text();
    return {};
}

// The first text among the text fields beside the view (its siblings, in
// the order they were added): the caption next to an icon.
std::optional<QString> besideText(const QWidget* view) {
    const QWidget* parent = view->parentWidget();
    if (!parent) return std::nullopt;
    for (const QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (!sibling || sibling == view || !isTextField(sibling)) continue;
        if (auto text = yielded(textOf(sibling))) return text;
    }
    return std::nullopt;
}

constexpr int widestNamedView = 260;

// The tooltip a fill gave the view, so a later fill can tell it from one
// the view's owner set.
constexpr const char* filledTip = "ozFilledTip";

void fillOne(QWidget* view) {
    const QString shown = view->toolTip();
    const QVariant filled = view->property(filledTip);
    // A tooltip given here follows the view's words when they change (a
    // count that went down would otherwise stay on show); one the owner
    // set is left alone.
    if (!shown.isEmpty() && !(filled.isValid() && filled.toString() == shown)) return;
    const QString text = Tips::words(view).value_or(QString());
    if (text == shown) return;
    view->setToolTip(text);
    view->setProperty(filledTip, text.isEmpty() ? QVariant() : QVariant(text));
}

void walk(QWidget* view, const std::function<void(QWidget*)>& visit) {
    visit(view);
    for (QObject* child : view->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) walk(w, visit);
}

// What stands for the window's "did update": views added, shown or laid
// out anywhere in it. Tooltip changes are left out, or filling would wake
// itself.
bool isUpdate(QEvent::Type type) {
    return type == QEvent::ChildAdded || type == QEvent::Show || type == QEvent::LayoutRequest;
}

constexpr double refillDelay = 0.25;

// One per watched window, owned by it: it dies with the window, which
// also drops a refill still waiting.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (pending_ || !isUpdate(event->type()) || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != window_) return false;
        pending_ = true;
        QPointer<QWidget> window = window_;
        OTMotion::after(refillDelay, this, [this, window] {
            pending_ = false;
            if (window) Tips::fill(window);
        });
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool pending_ = false;
};

}  // namespace

namespace Tips {

std::optional<QString> words(const QWidget* view) {
    if (!view || isTextField(view) || isScrollPart(view)) return std::nullopt;
    if (const auto* button = qobject_cast<const QAbstractButton*>(view))
        return firstOf(button->accessibleName(), button->text(), button->accessibleDescription());
    if (isImage(view)) {
        if (auto text = firstOf(view->accessibleName(), view->accessibleDescription())) return text;
        return besideText(view);
    }
    if (dynamic_cast<const OTOrbLoader*>(view)) return QString::fromStdString(L::t("Working", "جارٍ العمل"));
    if (view->width() <= widestNamedView)
        if (auto text = yielded(view->accessibleName())) return text;
    if (const auto* pill = dynamic_cast<const OTPill*>(view)) return yielded(pill->label()->text());
    if (dynamic_cast<const DotView*>(view) || dynamic_cast<const KindIcon*>(view)) return besideText(view);
    return std::nullopt;
}

void fill(QWidget* view) {
    if (view) walk(view, fillOne);
}

void watch(QWidget* window) {
    if (!window) return;
    new Watcher(window);
    fill(window);
}

QList<QAbstractButton*> missing(QWidget* view) {
    QList<QAbstractButton*> found;
    if (!view) return found;
    walk(view, [&found](QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && !button->isHidden() && button->toolTip().isEmpty()) found.push_back(button);
    });
    return found;
}

}  // namespace Tips

DragBar::Mover& DragBar::mover() {
    static Mover move = [](QWindow* window) { return window && window->startSystemMove(); };
    return move;
}

void DragBar::mousePressEvent(QMouseEvent* event) {
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle && mover() && mover()(handle)) {
        event->accept();
        return;
    }
    FilledView::mousePressEvent(event);
}
