/*
 * Fits each followed window into the free part of its screen and keeps the frame to go back to.
 * keep makes a record in one shared map; from then on the watcher turns the window's moves and
 * resizes into a new wish and a delayed refit, while notifications and screen changes reach
 * roomChanged, which refits the visible windows. refit starts from the wish, not from the current
 * frame, so repeated fittings don't add up. The adjusting flag, set around the keeper's own
 * setGeometry, stops events sent during that call from being taken for the user's.
 */
#include "ui/family/OTRoomKeeper.h"

#include "platform/Notifications.h"
#include "ui/kit/Background.h"
#include "ui/kit/OTMotion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <map>
#include <memory>

namespace family {

namespace {

Rect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

// Position and size are rounded separately, so the far edge can shift: x 0.5 and width 10.5 become
// 1 and 11, ending at 12 instead of 11.
QRect toQRect(const Rect& r) {
    return QRect(qRound(r.x), qRound(r.y), qRound(r.width), qRound(r.height));
}

struct Followed {
    QPointer<QWidget> window;
    std::optional<std::string> own;
    Rect wish;
    bool pending = false;
    OTRoomScreens::Claims claims;
};

class Watcher;

struct Keepers {
    std::map<const QWidget*, Followed> followed;
    bool adjusting = false;
    Watcher* watcher = nullptr;
    std::unique_ptr<platform::distributed::Subscription> spaceChanged, barChanged;
};

Keepers& keepers() {
    static Keepers state;
    return state;
}

void scheduleRefit(QWidget* window);

// Hears a followed window's moves, resizes and closing.
class Watcher : public QObject {
public:
    // Returns false on every path, so the window still handles each event itself. The filter stays
    // installed after forget; with no record left, these calls do nothing.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(object);
        if (!window) return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (!keepers().adjusting && OTRoomKeeper::isFollowing(window)) {
                OTRoomKeeper::remember(window);
                scheduleRefit(window);
            }
            break;
        case QEvent::WindowActivate:
            OTRoomKeeper::refit(window);
            break;
        case QEvent::Close:
            OTRoomKeeper::forget(window);
            break;
        default:
            break;
        }
        return false;
    }
};

// The first move starts the wait and later ones only update the wish: moves at 0, 0.05 and 0.1 s
// give one refit at 0.15 s, using the last frame.
void scheduleRefit(QWidget* window) {
    auto found = keepers().followed.find(window);
    if (found == keepers().followed.end() || found->second.pending) return;
    found->second.pending = true;
    QPointer<QWidget> guard(window);
    OTMotion::after(0.15, window, [guard] {
        if (!guard) return;
        auto again = keepers().followed.find(guard.data());
        if (again == keepers().followed.end()) return;
        // Cleared before the drag check, or a skipped refit would block every later one.
        again->second.pending = false;
        // A window still being dragged is left where the user holds it.
        if (guard->isVisible() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) OTRoomKeeper::refit(guard);
    });
}

// The family's notifications come on a private thread; the refit runs here.
void hearRoomChanges() {
    auto& state = keepers();
    // The setup below runs once: a second pass would connect each screen again and multiply the
    // refits.
    if (state.spaceChanged) return;
    auto onGuiThread = [](const std::string&) { Background::post([] { OTRoomKeeper::roomChanged(); }); };
    state.spaceChanged = std::make_unique<platform::distributed::Subscription>(OTRoom::changed, onGuiThread);
    state.barChanged = std::make_unique<platform::distributed::Subscription>(OTRoom::barChanged, onGuiThread);
    auto watchScreen = [](QScreen* screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, QCoreApplication::instance(),
                         [] { OTRoomKeeper::roomChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, QCoreApplication::instance(), [watchScreen](QScreen* s) {
        watchScreen(s);
        OTRoomKeeper::roomChanged();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, QCoreApplication::instance(),
                     [] { OTRoomKeeper::roomChanged(); });
}

}  // namespace

// A window already followed keeps its first own and claims; the call then only refits it. The
// current geometry becomes the first wish, so place and size the window before the first call.
void OTRoomKeeper::keep(QWidget* window, const std::optional<std::string>& own, OTRoomScreens::Claims claims) {
    auto& state = keepers();
    if (!state.followed.count(window)) {
        if (!state.watcher) state.watcher = new Watcher;
        hearRoomChanges();
        state.followed[window] = Followed{window, own, toRect(window->geometry()), false, std::move(claims)};
        window->installEventFilter(state.watcher);
        // By the time destroyed is sent the widget part is gone, so the pointer serves only as a
        // map key.
        QObject::connect(window, &QObject::destroyed, state.watcher,
                         [window] { keepers().followed.erase(window); });
    }
    refit(window);
}

void OTRoomKeeper::refit(QWidget* window) {
    auto& state = keepers();
    auto found = state.followed.find(window);
    if (found == state.followed.end() || window->isFullScreen()) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const Rect area = toRect(OTRoomScreens::free(screen, found->second.claims, found->second.own));
    const QSize minimum = window->minimumSize();
    const Rect target =
        OTRoom::fit(found->second.wish, area, Size{double(minimum.width()), double(minimum.height())});
    if (OTRoom::closeEnough(target, toRect(window->geometry()))) return;
    state.adjusting = true;
    window->setGeometry(toQRect(target));
    state.adjusting = false;
}

void OTRoomKeeper::remember(QWidget* window) {
    auto& state = keepers();
    // Covers direct callers too, not just the watcher, which has made the same check.
    if (state.adjusting) return;
    auto found = state.followed.find(window);
    if (found != state.followed.end()) found->second.wish = toRect(window->geometry());
}

void OTRoomKeeper::forget(QWidget* window) { keepers().followed.erase(window); }

QRect OTRoomKeeper::zoomFrame(QWidget* window) {
    auto found = keepers().followed.find(window);
    if (found == keepers().followed.end()) return OTRoomScreens::free(window->screen(), OTRoomScreens::Claims{});
    return OTRoomScreens::free(window->screen(), found->second.claims, found->second.own);
}

void OTRoomKeeper::roomChanged() {
    // Gathered first because refit can run event handlers that erase a record, which would break a
    // loop over the map. Hidden windows are passed over and fitted when activated.
    std::vector<QWidget*> windows;
    for (auto& [key, followed] : keepers().followed)
        if (followed.window && followed.window->isVisible()) windows.push_back(followed.window);
    for (QWidget* window : windows) refit(window);
}

bool OTRoomKeeper::isFollowing(const QWidget* window) { return keepers().followed.count(window) > 0; }

// The frame to return to, which may differ from the window's present one; nullopt when the window
// is not followed.
std::optional<QRect> OTRoomKeeper::wish(const QWidget* window) {
    auto found = keepers().followed.find(window);
    if (found == keepers().followed.end()) return std::nullopt;
    return toQRect(found->second.wish);
}

}  // namespace family
