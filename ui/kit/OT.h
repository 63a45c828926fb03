#pragma once
// The kit's palette and its appearance (light or dark).
//
// Every named colour is a light/dark pair, resolved while painting:
//   - `pair.in(widget)`: under the widget's look — the nearest "otLook"
//     property on the widget or an ancestor (set with `OT::setLook`), else
//     the app's chosen look (`OT::apply`), else the desktop's, guessed from
//     the palette's lightness (Qt 6.4 has no colour-scheme API);
//   - `pair.now()`: under the current drawing look (an `OT::Drawing` scope or
//     `OT::dark`), else the app's.
// Never store a resolved QColor across a look change: kit widgets resolve in
// paintEvent, and anything that must keep one (a palette, a cached pixmap)
// refreshes on `OT::isAppearanceChange(event)`, which every widget under a
// changed look receives, followed by a repaint.

#include <QColor>
#include <QString>

#include "platform/Defaults.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QEvent;
class QWidget;

namespace OT {

struct Pair {
    QColor light;
    QColor dark;
    QColor in(const QWidget* widget) const;
    QColor now() const;
    QColor pick(bool isDark) const { return isDark ? dark : light; }
};

// sRGB from 0xRRGGBB; the alpha is kept as given.
QColor rgb(std::uint32_t hex, double alpha = 1.0);
Pair either(const QColor& light, const QColor& dark);

// Semantic roles, each naming one of the palette's primitives per look (the
// primitives, ui/kit/OTPrimitives.h, are for the kit's palettes alone). An
// alias returns the very object of the role it names.
const Pair& accent();
const Pair& accentHover();
const Pair& accentSoft();
const Pair& accentText();
const Pair& onAccent();
const Pair& deep();
const Pair& cyan();
const Pair& purple();
const Pair& onCyan();
const Pair& cyanText();
const Pair& purpleText();
const Pair& background();
const Pair& panel();
const Pair& surface();
const Pair& raised();
const Pair& panel2();
const Pair& sunken();
const Pair& line();
const Pair& line2();
const Pair& fill();
const Pair& hover();
const Pair& press();
const Pair& selection();
const Pair& text();
const Pair& text2();
const Pair& text3();
const Pair& ok();
const Pair& warn();
const Pair& danger();
const Pair& record();
const Pair& okText();
const Pair& warnText();
const Pair& dangerText();
const Pair& glassTint();
const Pair& glassRim();
const Pair& glassSheen();
const Pair& shadow();

struct ArtPair {
    const Pair* back;
    const Pair* front;
};
// (panel2, panel), (accentSoft, panel), (panel2, sunken), (hover, panel).
const std::vector<ArtPair>& art();
// A flat two-stop gradient of the accent, resolved now.
std::vector<QColor> gradient();

// --- Looks ---
enum class Look { system, light, dark };
const std::vector<Look>& allLooks();
QString rawValue(Look look);
// Exactly "system", "light" or "dark"; anything else is nothing.
std::optional<Look> lookFrom(std::string_view raw);
// "Same as the system", "Light", "Dark" through the shared string table.
QString title(Look look);

// The app's look; `system` follows the desktop again. Every widget whose
// effective look changes receives the appearance event and repaints.
void apply(Look look);
Look applied();
// Applies "--light"/"--dark" or the "appearance" choice kept in `standard`,
// the app's general store.
void applyChosen(const platform::Defaults& standard);
// A look for one widget and its descendants; nothing removes it.
void setLook(QWidget* widget, std::optional<Look> look);

bool isDark(const QWidget* widget = nullptr);
// The desktop's look as guessed from the application palette.
bool systemIsDark();

// Runs `body` with dark as the current drawing look.
void dark(const std::function<void()>& body);
// For its lifetime, `Pair::now()` resolves under the widget's look.
class Drawing {
public:
    explicit Drawing(const QWidget* widget);
    explicit Drawing(bool dark);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

private:
    std::optional<bool> previous_;
};

bool isAppearanceChange(const QEvent* event);

// Calls `changed` on the GUI thread after each change of the app's effective
// look (not at registration). Ends when the observation is destroyed.
class Observation {
public:
    Observation() = default;
    explicit Observation(int id) : id_(id) {}
    ~Observation();
    Observation(Observation&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    void invalidate();

private:
    int id_ = 0;
};
[[nodiscard]] Observation onAppearanceChange(std::function<void()> changed);

// "1.4" from the application's version; "–" when it has none.
QString appVersion();
// "Version 1.4", plus " (212)" when a different build number is known
// (the application property "buildNumber").
QString appVersionLine();
QString appVersionLine(const QString& version, const QString& build);

// Tests: the desktop's look without touching the palette; nothing: guess again.
void setSystemDarkForTesting(std::optional<bool> dark);

}  // namespace OT
