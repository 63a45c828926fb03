#pragma once
// The cue a scrolling area shows while it has more below what is in view.

class QAbstractScrollArea;

namespace UI {

// While the area has more below what it shows, a small pill at the foot of
// its view says so ("More below", with a down chevron); a click on it
// scrolls a page. Self-hiding bars show nothing at rest, and a dialog that
// ended at a row boundary looked finished with its last lines out of view.
// The pill's object name is UI::moreBelowID.
void moreBelowCue(QAbstractScrollArea* area);
inline const char* const moreBelowID = "ui.moreBelow";

}  // namespace UI
