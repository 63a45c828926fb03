#pragma once
// A borderless floating panel with a glass body that pops in at a screen
// rectangle, kept inside the free part of the screen that rectangle is on.
// It has no closing logic of its own: its owner hides or closes it, and it
// can be shown again. It may take the keyboard (a field inside accepts
// typing) but does not activate the application when shown.

#include "ui/kit/OTRoomScreens.h"

#include <QRect>
#include <QWidget>

#include <vector>

class OTGlassView;

class OTPopoverPanel : public QWidget {
public:
    explicit OTPopoverPanel(const QSize& size, QWidget* parent = nullptr);

    // The visible body, corner radius 14; lay the panel's content into it.
    OTGlassView* surface() const { return surface_; }
    // What pops in (the surface and its content).
    QWidget* body() const { return body_; }

    // Places the panel at `rect` (screen coordinates, y down) moved into the
    // free area (less the columns `claims` tells of) of the first screen it
    // touches (else the primary screen), shows it, and pops the body in from
    // `anchorX`, `anchorY` (a unit point of the body, y down; the default is
    // the middle of the top edge).
    void showAt(const QRect& rect, const family::OTRoomScreens::Claims& claims, double anchorX = 0.5,
                double anchorY = 0);

    // The first of `screens` that `rect` touches; -1 when none.
    static int screenFor(const QRect& rect, const std::vector<QRect>& screens);
    // `frame` pushed inside `free` with an 8-px margin; a frame bigger than
    // that is made smaller, so it never reaches into a sibling's column or
    // off the screen.
    static QRect clamp(const QRect& frame, const QRect& free);

private:
    QWidget* body_;
    OTGlassView* surface_;
};
