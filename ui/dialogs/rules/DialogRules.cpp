/*
 * Stateless size arithmetic in which each result is held to a minimum or derived from the screen
 * share.
 */
#include "ui/dialogs/rules/DialogRules.h"

#include <algorithm>
#include <cmath>

namespace DialogRules {

double cardWidth(double askedWidth) { return std::clamp(askedWidth + 60, 600.0, 720.0); }

double tallest(std::optional<double> screenHeight) {
    return std::floor(screenShare * screenHeight.value_or(noScreenHeight));
}

double columnCap(std::optional<double> screenHeight, std::optional<double> footerHeight) {
    // On a 900 screen: 630 - 36 = 594 without a footer, 542 with one of 40.
    double footer = footerHeight ? *footerHeight + footerGap : 0;
    return std::max(shortestColumn, tallest(screenHeight) - cardPadding - footer);
}

double orbValue(double start, double fraction) { return std::max(start, fraction); }

}  // namespace DialogRules
