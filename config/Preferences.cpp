#include "config/Preferences.h"

#include "platform/Notifications.h"
#include "platform/Services.h"

namespace Preferences {
namespace {

bool readSwitch(const char* key) {
    auto value = defaults().object(key);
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
    return true;
}

void writeSwitch(const char* key, bool on) {
    defaults().set(key, on);
    platform::NotificationCenter::shared().post(changed);
}

}  // namespace

platform::Defaults& defaults() { return *platform::services().defaults; }

bool showsInMenuBar() { return readSwitch(menuBarKey); }
void setShowsInMenuBar(bool on) { writeSwitch(menuBarKey, on); }
bool checksWeekly() { return readSwitch(checkWeeklyKey); }
void setChecksWeekly(bool on) { writeSwitch(checkWeeklyKey, on); }

std::optional<platform::TimePoint> lastScan() {
    auto text = defaults().string(lastScanKey);
    if (!text) return std::nullopt;
    return platform::parseISO8601(*text);
}

void setLastScan(std::optional<platform::TimePoint> when) {
    if (!when) {
        defaults().remove(lastScanKey);
        return;
    }
    defaults().set(lastScanKey, platform::iso8601(*when, true));
}

bool isDue(platform::TimePoint now, std::optional<platform::TimePoint> last) {
    if (!last) return true;
    return now - *last >= checkInterval;
}

bool isDue(std::optional<platform::TimePoint> last) { return isDue(platform::Clock::now(), last); }

}  // namespace Preferences

namespace VaultMove {

bool hasDestination(bool demo, bool vaultAppInstalled) { return !demo && vaultAppInstalled; }

}  // namespace VaultMove
