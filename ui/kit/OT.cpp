#include "ui/kit/OT.h"

#include "config/AppConfig.h"
#include "language/OTLanguage.h"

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

thread_local std::optional<bool> drawingDark;

Look appLook = Look::system;
std::optional<bool> systemOverride;

QEvent::Type appearanceEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::optional<bool> lookOnWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(lookProperty);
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
    QCoreApplication::sendEvent(widget, &event);
    widget->update();
}

// Watches the desktop's palette and runs the observers; lives as long as the
// application object.
class Hub : public QObject {
public:
    static Hub* get() {
        static QPointer<Hub> hub;
        if (!hub && qApp) {
            hub = new Hub(qApp);
            qApp->installEventFilter(hub);
        }
        return hub;
    }

    int add(std::function<void()> changed) {
        const int id = ++lastId_;
        observers_.emplace(id, std::move(changed));
        return id;
    }
    void remove(int id) { observers_.erase(id); }

    // Re-reads the app's effective look; tells every widget and observer when it moved.
    void refresh(bool force = false) {
        const bool now = appIsDark();
        if (!force && known_ && *known_ == now) return;
        const bool changed = known_.has_value() && *known_ != now;
        known_ = now;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* widget : QApplication::allWidgets()) notify(widget);
        }
        if (!changed) return;
        auto copy = observers_;  // an observer may end its own observation
        for (auto& [id, fn] : copy) {
            if (observers_.count(id)) fn();
        }
    }
    void remember() {
        if (!known_) known_ = appIsDark();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp &&
            (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
            refresh();
        }
        return false;
    }

private:
    using QObject::QObject;
    std::map<int, std::function<void()>> observers_;
    int lastId_ = 0;
    std::optional<bool> known_;
};

}  // namespace

QColor Pair::in(const QWidget* widget) const { return pick(isDark(widget)); }

QColor Pair::now() const {
    if (drawingDark) return pick(*drawingDark);
    return pick(appIsDark());
}

QColor rgb(std::uint32_t hex, double alpha) {
    QColor color = QColor::fromRgb((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

Pair either(const QColor& light, const QColor& dark) { return Pair{light, dark}; }

#define OT_PAIR(name, l, la, d, da)                          \
    const Pair& name() {                                     \
        static const Pair value = pairOf(l, la, d, da);      \
        return value;                                        \
    }
#define OT_ALIAS(name, of) \
    const Pair& name() { return of(); }

OT_PAIR(accent, 0x4F5BFF, 1, 0x5560F5, 1)
OT_PAIR(accentHover, 0x3F4BF0, 1, 0x6B76FF, 1)
OT_PAIR(accentSoft, 0x4F5BFF, 0.10, 0x5560F5, 0.18)
OT_PAIR(accentText, 0x3D49E6, 1, 0x8A93FF, 1)
OT_PAIR(onAccent, 0xFFFFFF, 1, 0xFFFFFF, 1)
OT_PAIR(deep, 0x3D49E6, 1, 0x4A56F0, 1)
OT_ALIAS(cyan, accent)
OT_ALIAS(purple, accent)
OT_ALIAS(onCyan, onAccent)
OT_ALIAS(cyanText, accentText)
OT_ALIAS(purpleText, accentText)
OT_PAIR(background, 0xF4F5F7, 1, 0x0E0F12, 1)
OT_PAIR(panel, 0xFFFFFF, 1, 0x15171B, 1)
OT_ALIAS(surface, panel)
OT_PAIR(raised, 0xFFFFFF, 1, 0x1B1D22, 1)
OT_ALIAS(panel2, raised)
OT_PAIR(sunken, 0xEEF0F3, 1, 0x111216, 1)
OT_PAIR(line, 0x111318, 0.08, 0xFFFFFF, 0.07)
OT_PAIR(line2, 0x111318, 0.14, 0xFFFFFF, 0.12)
OT_PAIR(fill, 0x111318, 0.045, 0xFFFFFF, 0.05)
OT_PAIR(hover, 0x111318, 0.06, 0xFFFFFF, 0.07)
OT_PAIR(press, 0x111318, 0.09, 0xFFFFFF, 0.10)
OT_ALIAS(selection, accentSoft)
OT_PAIR(text, 0x14161B, 1, 0xEDEEF1, 1)
OT_PAIR(text2, 0x5A5F6B, 1, 0xA2A6B0, 1)
OT_PAIR(text3, 0x80858F, 1, 0x6C707A, 1)
OT_PAIR(ok, 0x17A06A, 1, 0x35C08A, 1)
OT_PAIR(warn, 0xC98A12, 1, 0xE3A93B, 1)
OT_PAIR(danger, 0xE0464F, 1, 0xF0626A, 1)
OT_PAIR(record, 0xFF3B30, 1, 0xFF3B30, 1)
OT_PAIR(okText, 0x0F7A50, 1, 0x35C08A, 1)
OT_PAIR(warnText, 0x96650A, 1, 0xE3A93B, 1)
OT_PAIR(dangerText, 0xC8323C, 1, 0xF0626A, 1)
OT_ALIAS(glassTint, raised)
OT_ALIAS(glassRim, line2)
OT_PAIR(glassSheen, 0x000000, 0, 0x000000, 0)
OT_PAIR(shadow, 0x111318, 0.16, 0x000000, 0.55)

#undef OT_PAIR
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
    if (hub) hub->remember();
    appLook = look;
    if (hub) hub->refresh();
}

Look applied() { return appLook; }

void applyChosen() {
    const auto chosen = AppConfig::chosenAppearance();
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
        widget->setProperty(lookProperty, QVariant());
    }
    notify(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) notify(child);
}

bool isDark(const QWidget* widget) {
    if (const auto own = lookOnWidget(widget)) return *own;
    return appIsDark();
}

bool systemIsDark() {
    if (systemOverride) return *systemOverride;
    if (!QCoreApplication::instance() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QPalette palette = QGuiApplication::palette();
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

Drawing::Drawing(const QWidget* widget) : previous_(drawingDark) { drawingDark = isDark(widget); }
Drawing::Drawing(bool dark) : previous_(drawingDark) { drawingDark = dark; }
Drawing::~Drawing() { drawingDark = previous_; }

bool isAppearanceChange(const QEvent* event) { return event && event->type() == appearanceEventType(); }

Observation::~Observation() { invalidate(); }

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        invalidate();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Observation::invalidate() {
    if (id_ == 0) return;
    if (Hub* hub = Hub::get()) hub->remove(id_);
    id_ = 0;
}

Observation onAppearanceChange(std::function<void()> changed) {
    Hub* hub = Hub::get();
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
    line.replace(u"%@"_s, version);
    if (!build.isEmpty() && build != version) line += u" ("_s + build + u")"_s;
    return line;
}

QString appVersionLine() {
    const QVariant build = QCoreApplication::instance() ? qApp->property("buildNumber") : QVariant();
    return appVersionLine(appVersion(), build.toString());
}

}  // namespace OT
