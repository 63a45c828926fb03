/*
 * Builds one pill for each entry the tag rules return, measures them, and lays them out in rows
 * that fit the given width. All of this happens in the constructor; only the entrance animation
 * comes later, from the event loop.
 */
#include "ui/views/TagFlow.h"

#include "language/L.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"
#include "ui/views/rules/TagRows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

TagFlow::TagFlow(const std::vector<std::string>& tags, int width, bool centred, std::size_t limit, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(OTSpace::s));
    std::vector<double> widths;
    for (const auto& t : TagRows::shown(tags, limit)) {
        QWidget* pill = tag(t.text, t.quiet);
        pills_.push_back(pill);
        // Pushed in step with pills_, so the indexes that come back from the row breaking pick the
        // right pills.
        widths.push_back(pill->sizeHint().width());
    }
    for (const auto& indexes : TagRows::rows(widths, width, OTSpace::s)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(static_cast<int>(OTSpace::s));
        for (std::size_t i : indexes) row->addWidget(pills_[i]);
        column->addLayout(row);
        // Has to follow addLayout: Qt sets the alignment only on a layout the column already
        // contains.
        column->setAlignment(row, centred ? Qt::AlignHCenter : Qt::AlignLeading);
        ++rows_;
    }
    // Waits for the event loop; with this as context, the call is dropped if the widget is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { OTMotion::stagger(pills_, 6, 0); });
}

QWidget* TagFlow::tag(const std::string& text, bool quiet) {
    auto* pill = new OTPaintedView([](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OT::hover().now());
        // The height is capped at 24, so a taller pill keeps the corners of a 24-high one.
        const double radius = OTRadius::pill(std::min(r.height(), 24.0));
        p.drawRoundedRect(r, radius, radius);
    });
    // Names keep their own characters; only the count takes the language's digits.
    auto* label = new InkLabel(qs(quiet ? L::digits(text) : text), quiet ? Ink::text3 : Ink::text2);
    label->setFont(OTType::label());
    // A tag such as "<b>" shows as typed instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(pill);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    pill->setMinimumHeight(24);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}
