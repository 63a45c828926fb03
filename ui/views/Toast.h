#pragma once
// The app's one short-lived message: a card near the bottom of the window,
// or, with no visible window, a small floating panel near the bottom of the
// screen. Stays max(2.2 s, characters / 18 s) in a window, max(1.8 s, …) alone.

#include <QWidget>

#include <string>

namespace Toast {
// While set, nothing is shown (demo pictures, tests).
void setOffScreen(bool off);
// `screen`: the dialog or page that made the message, when one did; the
// message leaves with it rather than stay over the screens that follow.
void show(const std::string& text, const std::string& symbol = "checkmark.circle.fill", QWidget* window = nullptr,
          QWidget* screen = nullptr);
void warn(const std::string& text, QWidget* window = nullptr);
// The text of the message on screen now, empty when none (tests).
QString shownText();
}  // namespace Toast
