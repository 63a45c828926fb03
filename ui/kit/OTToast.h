#pragma once
// Short confirmations: a small card with a coloured symbol and one line of
// text that rises in near the bottom of a window, stays, fades out and
// removes itself; also announced to screen readers. A line wider than the
// window ends in "…" and the card's tooltip holds the whole of it. A newer toast in the
// same window replaces the older one at once, never queues behind it.

#include "ui/kit/OT.h"
#include "ui/kit/OTRoomScreens.h"
#include "ui/kit/OTTone.h"

#include <QString>

class QWidget;

namespace OTToast {
// Every toast card's object name; how a toast finds the cards already showing.
inline constexpr const char* cardID = "ot.toast";

// In the window (its central widget when it has one); nothing when absent.
// Returns the card, or nullptr.
QWidget* show(const QString& message, QWidget* in, const QString& symbol = QStringLiteral("checkmark.circle.fill"),
              const OT::Pair& tone = OT::ok(), double seconds = 2.2);
// In the window when it is visible, else in a floating panel near the bottom
// of the primary screen's free part (less the columns `claims` tells of)
// that takes no focus and no input. Returns the card.
QWidget* showOver(const QString& message, QWidget* over, const family::OTRoomScreens::Claims& claims,
                  const QString& symbol = QStringLiteral("checkmark.circle.fill"), const OT::Pair& tone = OT::ok(),
                  double seconds = 2.2);
// The tone's symbol and colour, shown over the window.
QWidget* show(const QString& message, OTTone tone, QWidget* over, const family::OTRoomScreens::Claims& claims,
              double seconds = 2.6);
// Toast cards directly in the window's content; 0 for no window.
int showing(QWidget* in);
// The floating panel's width for a message of n characters: 260 to 520.
double panelWidth(qsizetype characters);
inline constexpr int panelHeight = 64;
}  // namespace OTToast
