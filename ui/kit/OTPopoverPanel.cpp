/*
 * Builds a frameless tool window around a glass body and places it on demand. A call to showAt
 * picks the screen the rectangle falls on, fits the rectangle into that screen's free area, shows
 * the window there, and only then starts the pop-in on the body, so the window's own place is
 * final before anything moves.
 */
#include "ui/kit/OTPopoverPanel.h"

#include "ui/kit/OTRoomScreens.h"

#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int margin = 8;

}  // namespace

OTPopoverPanel::OTPopoverPanel(const QSize& size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(size);
    // The body carries the glass and what is laid into it, so the pop-in
    // moves both together.
    body_ = new QWidget(this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(body_);
    surface_ = new OTGlassView(14, false, body_);
    auto* inside = new QVBoxLayout(body_);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(surface_);
}

// List order decides, not the size of the overlap: with screens spanning x 0 to 1919 and 1920 to
// 3839, a rectangle from 1900 to 2200 goes to the first.
int OTPopoverPanel::screenFor(const QRect& rect, const std::vector<QRect>& screens) {
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].intersects(rect)) return static_cast<int>(i);
    return -1;
}

QRect OTPopoverPanel::clamp(const QRect& frame, const QRect& free) {
    return family::OTRoomScreens::clamp(frame, free);
}

void OTPopoverPanel::showAt(const QRect& rect, const family::OTRoomScreens::Claims& claims, double anchorX,
                            double anchorY) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> frames;
    for (const QScreen* s : screens) frames.push_back(s->geometry());
    // The index fits both lists because `frames` was filled in the order of `screens`. With no
    // screen at all the rectangle is used as given.
    const int index = screenFor(rect, frames);
    QScreen* screen = index >= 0 ? screens[index] : QGuiApplication::primaryScreen();
    const QRect frame = screen ? clamp(rect, family::OTRoomScreens::free(screen, claims)) : rect;
    setGeometry(frame);
    show();
    raise();
    OTMotion::popIn(body_, anchorX, anchorY, 0);
}
