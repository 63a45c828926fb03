/*
 * Keeps the app's few background settings in a defaults store the caller passes in, and works out
 * whether the weekly check is due. Both switches share one reader, which falls back to true, and
 * one writer, which posts the change only after storing it, so an observer that reads the store
 * back sees the new value. The due test works on the times it is given and never reads the store
 * itself.
 */
#include "config/Preferences.h"

#include "platform/Notifications.h"

namespace Preferences {
namespace {

bool readSwitch(const platform::Defaults& store, const char* key) {
    auto value = store.object(key);
    if (!value) return true;
    if (value->is_boolean()) return value->get<bool>();
    // A number stored by another writer stands for a boolean only as 0 or 1.
    if (value->is_number_integer()) {
        if (*value == 0) return false;
        if (*value == 1) return true;
    } else if (value->is_number_float()) {
        double number = value->get<double>();
        if (number == 0.0) return false;
        if (number == 1.0) return true;
    }
    // A text, an object or a number such as 2 ends up here and counts as on, just like a missing
    // key.
    return true;
}

void writeSwitch(platform::Defaults& store, const char* key, bool on) {
    store.set(key, on);
    platform::NotificationCenter::shared().post(changed);
}

}  // namespace

bool showsInMenuBar(const platform::Defaults& store) { return readSwitch(store, menuBarKey); }
void setShowsInMenuBar(platform::Defaults& store, bool on) { writeSwitch(store, menuBarKey, on); }
bool checksWeekly(const platform::Defaults& store) { return readSwitch(store, checkWeeklyKey); }
void setChecksWeekly(platform::Defaults& store, bool on) { writeSwitch(store, checkWeeklyKey, on); }

std::optional<platform::TimePoint> lastScan(const platform::Defaults& store) {
    auto text = store.string(lastScanKey);
    if (!text) return std::nullopt;
    return platform::parseISO8601(*text);
}

void setLastScan(platform::Defaults& store, std::optional<platform::TimePoint> when) {
    if (!when) {
        store.remove(lastScanKey);
        return;
    }
    store.set(lastScanKey, platform::iso8601(*when, true));
}

bool isDue(platform::TimePoint now, std::optional<platform::TimePoint> last) {
    if (!last) return true;
    // The limit itself counts as due: after a scan at second 0, second 604799 gives false and
    // second 604800 gives true.
    return now - *last >= checkInterval;
}

bool isDue(std::optional<platform::TimePoint> last) { return isDue(platform::Clock::now(), last); }

}  // namespace Preferences

namespace VaultMove {

bool hasDestination(bool demo, bool vaultAppInstalled) { return !demo && vaultAppInstalled; }

}  // namespace VaultMove
