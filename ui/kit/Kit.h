#pragma once
// The design kit: include this one header.
//
// How a screen uses the kit
// - Colours: never QColor literals or QPalette roles. Take a role from `OT`
//   (`OT::text()`, `OT::panel()`, `OT::accent()`, ...) and resolve it while
//   painting: `OT::text().in(this)` in paintEvent, or `OT::text().now()` inside
//   an `OT::Drawing scope(this)`. The look (light/dark) comes from the widget
//   or an ancestor (`OT::setLook`), else the app (`OT::apply`,
//   `OT::applyChosen(store)` at start-up), else the desktop. When the look
//   changes every widget gets `OT::isAppearanceChange(event)` in `event()`
//   and a repaint; refresh anything you cached (palettes, pixmaps) there.
//   `OT::onAppearanceChange` is for non-widgets.
// - Text: fonts from `OTType` (pixel sizes, Noto); call `OTType::pinFonts()`
//   once at start-up. Wrapping labels: `OTLabel(text, font, color, lines, width)`,
//   which follows the look by itself. Texts come from `L::t` / the language
//   engine; data shown in labels goes through `L::digits`.
// - Metrics: `OTSpace`, `OTRadius`, `OTLayout`, never bare numbers.
// - Symbols: `OTSymbol::image(name, size, weight, tint)`; an unknown name gives
//   a null image. Write names as u"trash"_sym (using namespace
//   OTSymbol::literals) so the symbol test checks each has a drawing; add a
//   new drawing to ui/kit/symbols/draw.py and run it.
// - Controls: `OTButton`, `OTIconButton`, `OTChip`, `OTSegmented`,
//   surfaces `OTGlassView`, `OTCard`, `OTTintedView`, `OTPaintedView`;
//   status marks in a tone (`OTTone`): `OTBadge`, `OTKeyCap`, `OTNotice`,
//   `OTStatusLine`, `OTStatTile`, `OTDivider`, `OTToast::show`; entry
//   `OTField`; questions `OTAlert::confirm`/`problem`/`askForText` and
//   `OTSheet`; progress `OTOrbLoader`, `OTScoreRing`; `OTVoiceBar`; the
//   emblem `OstrelOrb::draw` / `image`;
//   `OTWindow::style(window)` + a `OTWindow::toolbarHeight` row at the top
//   (the desktop keeps its own title bar); `OTEmptyState` for empty lists.
//   Owners connect to the control's `clicked` signal or set `onChange`.
// - Window furniture: `OTToolbar` for a window's top row; `OTMainMenu::make`
//   for the family's menu bar, or `OTMainMenu::item`/`menu` for an app's own
//   (editing and window items go through `OTMainMenu::Standard`);
//   `OTSettingsWindow` with `OTSettingsPage`s built from `OTSettingsSection`,
//   `OTSettingRow` (`OTSettingRow::toggle` gives an `OTSwitch`) and
//   `OTSectionHeader`.
// - Pickers: `OTRow` (selectable list rows, `onClick` then `clicked`) and
//   `OTPopoverPanel::showAt(screenRect, claims)` for a floating glass panel.
// - Right-to-left: paint in left-to-right coordinates and pass rectangles
//   through `OTMirror::rect(widget, r)`; Qt layouts mirror their items by
//   themselves once the application's layout direction is right-to-left, but
//   not unequal left and right margins: swap those yourself.
// - Motion: `OTMotion::press`, `popIn`, `stagger`, `fade`, ... honour
//   `OTMotion::isStill()` (OSTREL_REDUCE_MOTION=1 or the "reduceMotion"
//   setting of the store handed to `OTMotion::readStillFrom`) and run off `OTMotion::now()`; tests install
//   `OTMotion::ScopedManualClock` and step it. Deferred steps use
//   `OTMotion::after`, never QTimer, so tests can step them too. A surface
//   given `floatUp` casts its shadow into its parent; `shimmer`,
//   `shimmerText` and `fly` work on any widget.
// - Long work on the GUI thread (a page built in parts, a result applied in
//   steps, a worker's answer): `OTTurns::later(guard, piece)` runs one piece
//   per turn of the event loop, after the frame the one before drew.
// - Accessibility: set accessible names on your widgets; say passing news
//   with `OTAccess::announce(text)`.
// - Tests: `oz_test_suite(<label> QT ...)` gives an offscreen QApplication
//   with the fonts pinned; check colours at points of `widget.grab()` at a
//   fixed size, never whole golden images.

#include "ui/kit/OT.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTAlert.h"
#include "ui/kit/OTBlend.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTField.h"
#include "ui/kit/OTMainMenu.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTNotice.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTPopoverPanel.h"
#include "ui/kit/OTRow.h"
#include "ui/kit/OTScoreRing.h"
#include "ui/kit/OTSegmented.h"
#include "ui/kit/OTSettings.h"
#include "ui/kit/OTSheet.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTToast.h"
#include "ui/kit/OTTurns.h"
#include "ui/kit/OTTone.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTVoiceBar.h"
#include "ui/kit/OTWindow.h"
#include "ui/kit/OstrelOrb.h"
