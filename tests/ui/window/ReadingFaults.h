#pragma once
// What a demanding reader of a window would call a fault: a label whose text
// is cut without its whole text in a tooltip, and two labels drawn over each
// other. For checks of whole windows and dialogs at their smallest.

#include "ui/views/MoreBelow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace testing_support {

// Inside a scrolled list or page, a label partly out of view is scrolled,
// not cut.
inline bool scrolledAway(const QLabel* label) {
    for (const QWidget* w = label->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            return label->visibleRegion().boundingRect() != label->rect();
    return false;
}

// Whether the label's text needs more room than it has: a line wider than
// the label, wrapped lines taller than it, or an ellipsis standing for the rest.
inline bool cut(const QLabel* label) {
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull()) return false;
    if (text.endsWith(QChar(0x2026)) && label->toolTip().isEmpty()) return true;
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags | int(label->alignment()), text);
    if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1) return true;
    // Clipped by a parent too small for it.
    return !scrolledAway(label) && label->visibleRegion().boundingRect() != label->rect();
}

struct Shown {
    QString text;
    QRect where;  // the visible part, in the window's coordinates
};

// Every label a user can see, with the part of it in view.
inline std::vector<const QLabel*> visibleLabels(QWidget* window) {
    std::vector<const QLabel*> out;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->visibleRegion().isEmpty()) continue;
        out.push_back(label);
    }
    return out;
}

// Text and buttons in view that a shown "More below" cue is drawn over.
inline QStringList underTheCue(QWidget* window) {
    QStringList faults;
    for (const QWidget* cue : window->findChildren<QWidget*>(QString::fromLatin1(UI::moreBelowID))) {
        if (!cue->isVisibleTo(window) || cue->visibleRegion().isEmpty()) continue;
        const QRect pill = QRect(cue->mapTo(window, QPoint(0, 0)), cue->size()).adjusted(1, 1, -1, -1);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(w);
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (((!label || label->text().isEmpty()) && !button) || !w->isVisibleTo(window)) continue;
            const QRect visible = w->visibleRegion().boundingRect();
            if (visible.isEmpty() || !QRect(w->mapTo(window, visible.topLeft()), visible.size()).intersects(pill)) continue;
            const QString text = label ? label->text() : (button->text().isEmpty() ? button->accessibleName() : button->text());
            faults << QStringLiteral("under the \u201CMore below\u201D cue: \u201C") + text + QStringLiteral("\u201D");
        }
    }
    return faults;
}

// Labels whose text is cut without the whole of it in a tooltip, pairs of
// labels drawn over each other, and text or buttons the "More below" cue hides.
inline QStringList readingFaults(QWidget* window) {
    QStringList faults;
    const auto labels = visibleLabels(window);
    std::vector<Shown> shown;
    for (const QLabel* label : labels) {
        const QString text = label->text();
        // An elided Arabic line keeps its last letter joined with a zero-width
        // joiner before the "…"; neither is part of the whole text.
        if (cut(label) && !label->toolTip().contains(QString(text).remove(QChar(0x2026)).remove(QChar(0x200D))))
            faults << QStringLiteral("cut: \u201C") + text + QStringLiteral("\u201D");
        const QRect visible = label->visibleRegion().boundingRect();
        shown.push_back({text, QRect(label->mapTo(window, visible.topLeft()), visible.size())});
    }
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            if (labels[a]->isAncestorOf(labels[b]) || labels[b]->isAncestorOf(labels[a])) continue;
            // A shared edge pixel is no overlap.
            if (shown[a].where.adjusted(1, 1, -1, -1).intersects(shown[b].where.adjusted(1, 1, -1, -1)))
                faults << QStringLiteral("over each other: \u201C") + shown[a].text + QStringLiteral("\u201D, \u201C") + shown[b].text + QStringLiteral("\u201D");
        }
    faults << underTheCue(window);
    return faults;
}

// Text and buttons of a scrolled page that scrolling can never bring whole
// into view: cut by a widget between them and the page (a card laid out
// shorter than its contents, a page shorter than its cards). Being out of
// the view is no fault here; that is what the scrolling is for.
inline QStringList hiddenBeyondScrolling(QAbstractScrollArea* area) {
    QStringList faults;
    QWidget* viewport = area->viewport();
    for (QWidget* w : viewport->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if ((!label || label->text().isEmpty()) && !button) continue;
        if (!w->isVisibleTo(viewport)) continue;
        for (QWidget* holder = w->parentWidget(); holder && holder != viewport; holder = holder->parentWidget()) {
            const QRect inHolder(w->mapTo(holder, QPoint(0, 0)), w->size());
            if (holder->rect().contains(inHolder)) continue;
            faults << QStringLiteral("beyond reach: \u201C") + (label ? label->text() : button->text()) +
                          QStringLiteral("\u201D in ") + QString::fromLatin1(holder->metaObject()->className());
            break;
        }
    }
    return faults;
}

// How far the label's drawn text stands from the side a line starts from
// (the left in English, the right in Arabic), in pixels: a name in Latin
// letters in an Arabic line list is drawn on the left by default.
inline int gapBeforeText(QLabel* label, bool rightToLeft) {
    const QImage drawn = label->grab().toImage();
    const QRgb blank = drawn.pixel(0, 0);
    int first = -1, last = -1;
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixel(x, y) != blank) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    if (first < 0) return 0;
    return rightToLeft ? drawn.width() - 1 - last : first;
}

}  // namespace testing_support
