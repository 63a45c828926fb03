#pragma once
// What the gallery's page files share: texts in the shown language, a
// forced hover, captions and the page sheet.

#include "language/L.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gallery::detail {

inline QString tr2(const char* en, const char* ar) { return QString::fromStdString(L::t(en, ar)); }

inline constexpr QSize pageSize(1000, 720);

inline void hoverOn(QWidget* w) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &enter);
}

inline QWidget* caption(const QString& text) {
    const auto styled = OTType::overlineText(text);
    return OTLabel(styled.text, styled.font, styled.color, 1);
}

// A page: a column of titled rows on the window background.
struct Sheet {
    QWidget* root = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(root);
    Sheet() {
        column->setContentsMargins(OTSpace::xl, OTSpace::xl, OTSpace::xl, OTSpace::xl);
        column->setSpacing(OTSpace::m);
        OTWindow::style(root);
    }
    QHBoxLayout* row(const QString& title) {
        column->addWidget(caption(title));
        auto* line = new QHBoxLayout;
        line->setSpacing(OTSpace::m);
        line->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        column->addLayout(line);
        return line;
    }
    QWidget* done() {
        column->addStretch(1);
        return root;
    }
};

// Pages kept in their own files.
QWidget* networkOrbPage();
QWidget* rowsPage();
QWidget* chromePage();
// The family's views (FamilyPages.cpp).
QWidget* signInPage();
QWidget* connectPage();

}  // namespace gallery::detail
