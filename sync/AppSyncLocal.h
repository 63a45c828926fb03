#pragma once
// The app's synced state where it really lives: the two switches, the
// appearance, the added project folders ("extraFolders"), the remembered
// archive destination and this computer's bytes freed in the app's general
// defaults store, and the space history file.
// Main thread only, like the stores behind it.

#include "platform/Defaults.h"
#include "sync/AppDocuments.h"

#include <functional>

namespace ZoruSync {

class LocalAppSyncState final : public AppSyncState {
public:
    static constexpr const char* foldersKey = "extraFolders";
    static constexpr const char* appearanceKey = "appearance";

    // `store`: the app's general defaults store, which the app reads the
    // same settings from; it outlives this object.
    explicit LocalAppSyncState(platform::Defaults& store) : store_(store) {}

    // Run after every applied settings body: the app tells its menu-bar item
    // and sync to reread the switches, and sets its look from the appearance.
    std::function<void()> onPreferencesApplied;

    std::map<std::string, SyncJSON> preferences() const override;
    void setPreference(const std::string& key, const SyncJSON& value) override;
    std::vector<std::string> extraFolders() const override;
    void setExtraFolders(const std::vector<std::string>& folders) override;
    std::vector<Day> history() const override;
    void replaceHistory(const std::vector<Day>& days) override;
    std::int64_t freed() const override;
    void preferencesApplied() override;

private:
    platform::Defaults& store_;
};

}  // namespace ZoruSync
