/*
 * Passes the pointer's entering and leaving to the owner's closure, once the base class has
 * handled the event.
 */
#include "ui/views/Glass.h"

GlassView::GlassView(double radius, bool withinWindow, QWidget* parent) : OTGlassView(radius, withinWindow, parent) {}

void GlassView::enterEvent(QEnterEvent* event) {
    OTGlassView::enterEvent(event);
    if (onInside) onInside(true);
}

void GlassView::leaveEvent(QEvent* event) {
    OTGlassView::leaveEvent(event);
    if (onInside) onInside(false);
}
