// The network orb at its three node counts, with energy, and over time.

#include "GalleryParts.h"

#include "ui/kit/OstrelOrb.h"

#include <QPainter>

namespace gallery::detail {

namespace {

// The callback copies time and energy, so a view shows one fixed moment however often it repaints,
// and showing another moment takes another view.
QWidget* orbAt(int side, double time, double energy) {
    auto* view = new OTPaintedView([time, energy](QPainter& p, const QRectF& r) { OstrelOrb::draw(p, r, true, time, energy); });
    view->setFixedSize(side, side);
    return view;
}

// The picture and label become children of the box through its layout, so the caller handles a
// single widget. The centre alignment keeps each at its own width instead of stretching it across
// the column.
QWidget* labelled(QWidget* picture, const QString& text) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OTSpace::s);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* label = OTLabel(text, OTType::small(), OT::text2(), 1);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    return box;
}

}  // namespace

QWidget* networkOrbPage() {
    Sheet s;
    // No node count is passed. The first two pictures differ only in energy, while the 240, 120
    // and 64 px ones at rest differ only in side.
    auto* sizes = s.row(tr2("68, 34 and 18 nodes, at rest and with full energy", "٦٨ و٣٤ و١٨ عقدة، في السكون وبكامل الطاقة"));
    sizes->addWidget(labelled(orbAt(240, 2.4, 0), tr2("240 px", "٢٤٠ بكسل")));
    sizes->addWidget(labelled(orbAt(240, 2.4, 1), tr2("240 px, energy 1", "٢٤٠ بكسل، الطاقة ١")));
    sizes->addWidget(labelled(orbAt(120, 2.4, 0), tr2("120 px", "١٢٠ بكسل")));
    sizes->addWidget(labelled(orbAt(64, 2.4, 0), tr2("64 px", "٦٤ بكسل")));
    auto* frames = s.row(tr2("Frames over time", "إطارات عبر الزمن"));
    struct Moment {
        double time;
        const char* en;
        const char* ar;
    };
    // Side and energy stay at 120 and 0, so time alone explains any difference between these
    // frames.
    for (const Moment& m : {Moment{0, "0 s", "٠ ث"}, Moment{1.5, "1.5 s", "١٫٥ ث"}, Moment{3, "3 s", "٣ ث"},
                            Moment{4.5, "4.5 s", "٤٫٥ ث"}, Moment{6, "6 s", "٦ ث"}, Moment{9, "9 s", "٩ ث"}}) {
        frames->addWidget(labelled(orbAt(120, m.time, 0), tr2(m.en, m.ar)));
    }
    return s.done();
}

}  // namespace gallery::detail
