/*
 * Resolves light/dark colour pairs and spreads the news when the effective look moves. A change of
 * the app's look, of the test override or of the desktop palette ends in Hub::refresh, which sends
 * the appearance event to the application's widgets and then runs the registered observers.
 * setLook takes a shorter path: it marks one widget and notifies that subtree alone. The chosen
 * look and the override are plain process-wide variables, while the drawing look belongs to each
 * thread. Code that changes the app's look must have the Hub remember the old one first.
 */
#include "ui/kit/OT.h"

#include "config/AppConfig.h"
#include "language/OTLanguage.h"
#include "ui/kit/OTPrimitives.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace OT {

namespace {

constexpr const char* lookProperty = "otLook";

Pair pairOf(std::uint32_t light, double lightAlpha, std::uint32_t dark, double darkAlpha) {
    return either(rgb(light, lightAlpha), rgb(dark, darkAlpha));
}

// Empty outside a Drawing scope, in which case Pair::now() falls back to the app's look.
thread_local std::optional<bool> drawingDark;

Look appLook = Look::system;
std::optional<bool> systemOverride;

QEvent::Type appearanceEventType() {
    // registerEventType hands out a new number per call, so the first one is kept; notify and
    // isAppearanceChange must agree on it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::optional<bool> lookOnWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(lookProperty);
        // Only "light" and "dark" end the walk. A widget marked "system", or with an unknown
        // string, passes the question to its parent, so "system" inside a dark panel still comes
        // out dark.
        if (!value.isValid()) continue;
        const auto look = lookFrom(value.toString().toStdString());
        if (look == Look::light) return false;
        if (look == Look::dark) return true;
    }
    return std::nullopt;
}

bool appIsDark() {
    switch (appLook) {
    case Look::light: return false;
    case Look::dark: return true;
    case Look::system: break;
    }
    return systemIsDark();
}

void notify(QWidget* widget) {
    QEvent event(appearanceEventType());
    // sendEvent delivers before it returns, so the event can live on the stack and the widget has
    // dropped its cached colours before the repaint is scheduled.
    QCoreApplication::sendEvent(widget, &event);
    widget->update();
}

// Watches the desktop's palette and runs the observers; lives as long as the
// application object.
class Hub : public QObject {
public:
    static Hub* get() {
        // The hub is a child of the application, and the QPointer turns null when both die; a
        // later application then gets a new hub. Without an application the result is null, which
        // callers must check.
        static QPointer<Hub> hub;
        if (!hub && qApp) {
            hub = new Hub(qApp);
            qApp->installEventFilter(hub);
        }
        return hub;
    }

    int add(std::function<void()> changed) {
        // Ids start at 1, leaving 0 free to mean "no observation" in Observation.
        const int id = ++lastId_;
        observers_.emplace(id, std::move(changed));
        return id;
    }
    void remove(int id) { observers_.erase(id); }

    // Re-reads the app's effective look; tells every widget and observer when it moved.
    void refresh(bool force = false) {
        const bool now = appIsDark();
        // With known_ empty there is nothing to compare against: the widgets are notified but the
        // observers are not. That is why changes are preceded by remember(). With known_ false and
        // now true, both are told.
        if (!force && known_ && *known_ == now) return;
        const bool changed = known_.has_value() && *known_ != now;
        known_ = now;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* widget : QApplication::allWidgets()) notify(widget);
        }
        if (!changed) return;
        auto copy = observers_;  // an observer may end its own observation
        for (auto& [id, fn] : copy) {
            // Skips an observer that an earlier one removed during this same round. One added
            // during the round is not in the copy and waits for the next change.
            if (observers_.count(id)) fn();
        }
    }
    void remember() {
        if (!known_) known_ = appIsDark();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object sees the events of other objects too; the check on
        // `watched` gives one refresh per palette change instead of one per widget.
        if (watched == qApp &&
            (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
            refresh();
        }
        // The event is only observed, so it must go on to its receiver.
        return false;
    }

private:
    using QObject::QObject;
    std::map<int, std::function<void()>> observers_;
    int lastId_ = 0;
    // The effective look last seen; empty until the first remember() or refresh().
    std::optional<bool> known_;
};

}  // namespace

QColor Pair::in(const QWidget* widget) const { return pick(isDark(widget)); }

QColor Pair::now() const {
    if (drawingDark) return pick(*drawingDark);
    return pick(appIsDark());
}

QColor rgb(std::uint32_t hex, double alpha) {
    // 0x336699 gives 51, 102 and 153; bits above the lower 24 are masked away.
    QColor color = QColor::fromRgb((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

Pair either(const QColor& light, const QColor& dark) { return Pair{light, dark}; }

// The second layer (the first is ui/kit/OTPrimitives.h): each role names a
// primitive (with an alpha) per look.
#define OT_ROLE(name, l, la, d, da)                                 \
    const Pair& name() {                                            \
        static const Pair value = pairOf(tone::l, la, tone::d, da); \
        return value;                                               \
    }
#define OT_ALIAS(name, of) \
    const Pair& name() { return of(); }

// Each role builds its Pair on the first call and then returns the same object, so references and
// pointers to it stay valid while the program runs. Aliases forward the call and follow their
// role.
OT_ROLE(accent, indigo, 1, nightIndigo, 1)
OT_ROLE(accentHover, indigoPressed, 1, nightIndigoBright, 1)
OT_ROLE(accentSoft, indigo, 0.10, nightIndigo, 0.18)
OT_ROLE(accentText, indigoInk, 1, nightIndigoInk, 1)
OT_ROLE(onAccent, white, 1, white, 1)
OT_ROLE(deep, indigoInk, 1, nightIndigoDeep, 1)
OT_ALIAS(cyan, accent)
OT_ALIAS(purple, accent)
OT_ALIAS(onCyan, onAccent)
OT_ALIAS(cyanText, accentText)
OT_ALIAS(purpleText, accentText)
OT_ROLE(background, paper, 1, night, 1)
OT_ROLE(panel, white, 1, nightPanel, 1)
OT_ALIAS(surface, panel)
OT_ROLE(raised, white, 1, nightRaised, 1)
OT_ALIAS(panel2, raised)
OT_ROLE(sunken, mist, 1, nightSunken, 1)
OT_ROLE(line, ink, 0.08, white, 0.07)
OT_ROLE(line2, ink, 0.14, white, 0.12)
OT_ROLE(fill, ink, 0.045, white, 0.05)
OT_ROLE(hover, ink, 0.06, white, 0.07)
OT_ROLE(press, ink, 0.09, white, 0.10)
OT_ALIAS(selection, accentSoft)
OT_ROLE(text, graphite, 1, snow, 1)
OT_ROLE(text2, slate, 1, nightMuted, 1)
OT_ROLE(text3, pewter, 1, nightFaint, 1)
OT_ROLE(ok, green, 1, nightGreen, 1)
OT_ROLE(warn, amber, 1, nightAmber, 1)
OT_ROLE(danger, red, 1, nightRed, 1)
OT_ROLE(record, recordRed, 1, recordRed, 1)
OT_ROLE(okText, greenInk, 1, nightGreen, 1)
OT_ROLE(warnText, amberInk, 1, nightAmber, 1)
OT_ROLE(dangerText, redInk, 1, nightRed, 1)
OT_ALIAS(glassTint, raised)
OT_ALIAS(glassRim, line2)
OT_ROLE(glassSheen, black, 0, black, 0)
OT_ROLE(shadow, ink, 0.16, black, 0.55)

#undef OT_ROLE
#undef OT_ALIAS

const std::vector<ArtPair>& art() {
    static const std::vector<ArtPair> pairs{
        {&panel2(), &panel()}, {&accentSoft(), &panel()}, {&panel2(), &sunken()}, {&hover(), &panel()}};
    return pairs;
}

std::vector<QColor> gradient() { return {accent().now(), accent().now()}; }

const std::vector<Look>& allLooks() {
    static const std::vector<Look> looks{Look::system, Look::light, Look::dark};
    return looks;
}

// These strings must match lookFrom: setLook stores them in the widget property and lookOnWidget
// parses them back.
QString rawValue(Look look) {
    switch (look) {
    case Look::system: return u"system"_s;
    case Look::light: return u"light"_s;
    case Look::dark: return u"dark"_s;
    }
    return {};
}

std::optional<Look> lookFrom(std::string_view raw) {
    if (raw == "system") return Look::system;
    if (raw == "light") return Look::light;
    if (raw == "dark") return Look::dark;
    return std::nullopt;
}

QString title(Look look) {
    switch (look) {
    case Look::system: return QString::fromStdString(OTLanguage::localized("Same as the system"));
    case Look::light: return QString::fromStdString(OTLanguage::localized("Light"));
    case Look::dark: return QString::fromStdString(OTLanguage::localized("Dark"));
    }
    return {};
}

void apply(Look look) {
    Hub* hub = Hub::get();
    // Records the look before it changes. Otherwise the first apply() would leave refresh()
    // without a baseline and the observers would miss it. From light, apply(dark) compares false
    // with true and notifies; choosing light on a light desktop notifies nobody.
    if (hub) hub->remember();
    appLook = look;
    if (hub) hub->refresh();
}

Look applied() { return appLook; }

void applyChosen(const platform::Defaults& standard) {
    const auto chosen = AppConfig::chosenAppearance(platform::places::arguments(), standard);
    if (!chosen) {
        apply(Look::system);
        return;
    }
    apply(*chosen == AppConfig::Appearance::dark ? Look::dark : Look::light);
}

void setLook(QWidget* widget, std::optional<Look> look) {
    if (!widget) return;
    if (look) {
        widget->setProperty(lookProperty, rawValue(*look));
    } else {
        // Setting an invalid QVariant removes a dynamic property, so the widget inherits again.
        widget->setProperty(lookProperty, QVariant());
    }
    notify(widget);
    // Descendants inherit through the parent chain, so they are all told, even those whose own
    // look hides the change. Observers stay silent, as the app's look has not moved.
    for (QWidget* child : widget->findChildren<QWidget*>()) notify(child);
}

bool isDark(const QWidget* widget) {
    if (const auto own = lookOnWidget(widget)) return *own;
    return appIsDark();
}

bool systemIsDark() {
    if (systemOverride) return *systemOverride;
    // The palette needs a GUI application; without one the answer is light.
    if (!QCoreApplication::instance() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QPalette palette = QGuiApplication::palette();
    // A window background darker than its text means dark: lightness 40 against 230 is dark, while
    // equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void setSystemDarkForTesting(std::optional<bool> dark) {
    Hub* hub = Hub::get();
    if (hub) hub->remember();
    systemOverride = dark;
    if (hub) hub->refresh();
}

void dark(const std::function<void()>& body) {
    Drawing scope(true);
    body();
}

// The previous value is saved before it is overwritten, so scopes nest, provided they end in
// reverse order. The widget's look ignores any drawing look already in force.
Drawing::Drawing(const QWidget* widget) : previous_(drawingDark) { drawingDark = isDark(widget); }
Drawing::Drawing(bool dark) : previous_(drawingDark) { drawingDark = dark; }
Drawing::~Drawing() { drawingDark = previous_; }

bool isAppearanceChange(const QEvent* event) { return event && event->type() == appearanceEventType(); }

Observation::~Observation() { invalidate(); }

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // Ends the observation held so far; otherwise its callback would stay registered with no
        // owner to remove it.
        invalidate();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Observation::invalidate() {
    if (id_ == 0) return;
    // With the application gone there is no hub, and the callbacks went with it. Clearing the id
    // makes a second call harmless.
    if (Hub* hub = Hub::get()) hub->remove(id_);
    id_ = 0;
}

Observation onAppearanceChange(std::function<void()> changed) {
    Hub* hub = Hub::get();
    // Without an application the callback is dropped and an empty observation returned.
    if (!hub) return Observation();
    hub->remember();
    return Observation(hub->add(std::move(changed)));
}

QString appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? u"\u2013"_s : version;
}

QString appVersionLine(const QString& version, const QString& build) {
    QString line = QString::fromStdString(OTLanguage::localized("Version %@"));
    // The placeholder is filled in after translation, so each language can put the number where it
    // belongs.
    line.replace(u"%@"_s, version);
    if (!build.isEmpty() && build != version) line += u" ("_s + build + u")"_s;
    return line;
}

QString appVersionLine() {
    // Without an application the variant is invalid and turns into an empty string, so no build
    // number is appended.
    const QVariant build = QCoreApplication::instance() ? qApp->property("buildNumber") : QVariant();
    return appVersionLine(appVersion(), build.toString());
}

}  // namespace OT
