/*
 * Moves the synced settings, the added folders and the history between the local stores and the
 * plain values the sync side works with. The reading and writing methods share the same keys, so a
 * value read here can be written back through its counterpart. Writing a setting gives no notice
 * of its own; preferencesApplied is the separate step that tells the app.
 */
#include "sync/AppSyncLocal.h"

#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"

namespace ZoruSync {

std::map<std::string, SyncJSON> LocalAppSyncState::preferences() const {
    std::map<std::string, SyncJSON> values = {{Preferences::menuBarKey, Preferences::showsInMenuBar(store_)},
                                              {Preferences::checkWeeklyKey, Preferences::checksWeekly(store_)}};
    // An appearance or destination that the store doesn't have gets no entry at all, while both
    // switches are present on every call.
    if (auto appearance = store_.string(appearanceKey)) values.emplace(appearanceKey, *appearance);
    if (auto destination = AppDefaults::lastDestination(store_))
        values.emplace(AppDefaults::lastDestinationKey, *destination);
    return values;
}

// An unlisted key, or a value that can't be read as the type its key needs, matches no branch and
// changes nothing.
void LocalAppSyncState::setPreference(const std::string& key, const SyncJSON& value) {
    // Straight into the stores: the one notice comes once the whole body is in.
    if (auto flag = value.boolean(); flag && (key == Preferences::menuBarKey || key == Preferences::checkWeeklyKey))
        (void)store_.set(key, *flag);
    else if (auto text = value.string(); text && key == appearanceKey)
        (void)store_.set(key, *text);
    else if (text && key == AppDefaults::lastDestinationKey)
        (void)AppDefaults::setLastDestination(store_, *text);
}

std::vector<std::string> LocalAppSyncState::extraFolders() const {
    // A list never stored reads as empty, so callers can't tell it from one that was emptied.
    return store_.stringArray(foldersKey).value_or(std::vector<std::string>{});
}

void LocalAppSyncState::setExtraFolders(const std::vector<std::string>& folders) {
    (void)store_.set(foldersKey, folders);
}

std::vector<AppSyncState::Day> LocalAppSyncState::history() const {
    std::vector<Day> days;
    for (const auto& point : SpaceHistory::load()) days.push_back({point.day, point.safeToFree});
    return days;
}

// Passes the days on in the order given, with no merging or sorting here.
void LocalAppSyncState::replaceHistory(const std::vector<Day>& days) {
    std::vector<SpaceHistory::Point> points;
    for (const auto& day : days) points.push_back({day.day, day.safeToFree});
    SpaceHistory::replace(points);
}

std::int64_t LocalAppSyncState::freed() const { return AppDefaults::freed(store_); }

void LocalAppSyncState::preferencesApplied() {
    // Calling an empty std::function throws, so an unset callback has to be skipped.
    if (onPreferencesApplied) onPreferencesApplied();
}

}  // namespace ZoruSync
