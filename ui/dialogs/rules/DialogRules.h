#pragma once
// The sizes of the main window's one dialog: how wide its card is, how tall its
// scrolling column may grow and how tall the card may be, all from the
// screen's visible height. Pure arithmetic, so the widgets and the tests agree.

#include <optional>

namespace DialogRules {

inline constexpr double screenShare = 0.7;   // share of the screen a dialog may take
inline constexpr double cardPadding = 36;    // the card's inset, top and bottom together
inline constexpr double footerGap = 12;      // between the column and the button row
inline constexpr double shortestColumn = 120;
inline constexpr double noScreenHeight = 900;  // stands in when there is no screen
inline constexpr double defaultWidth = 620;

// The card: the asked width plus 60, at least 600 and at most 720.
double cardWidth(double askedWidth = defaultWidth);

// The column's cap: floor(0.7 x screen) - 36 - (footer + 12 when there is a
// footer), never below 120. No screen counts as a 900-point one.
double columnCap(std::optional<double> screenHeight, std::optional<double> footerHeight);

// The tallest card: floor(0.7 x screen).
double tallest(std::optional<double> screenHeight);

// The busy orb never shows less than where it started.
double orbValue(double start, double fraction);

}  // namespace DialogRules
