#pragma once
// The kit's glass surface that tells its owner when the pointer comes in
// and goes out. The dialog card, the settings window's cards and the
// floating message are made of it. Main thread only.

#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"

#include <functional>

class GlassView : public OTGlassView {
    Q_OBJECT
public:
    // `withinWindow`: the surface lies inside a window's content (the dialog
    // card, the settings cards) rather than being a window's whole body.
    explicit GlassView(double radius = OTRadius::card, bool withinWindow = false, QWidget* parent = nullptr);

    // Told true when the pointer enters, false when it leaves; unset, hover
    // changes nothing.
    std::function<void(bool inside)> onInside;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
