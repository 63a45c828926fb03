#pragma once
// The Settings page's "Your other computers" card: sync's one-line status,
// what is synced, the vault app's connect button while it is here but not
// connected, the synced folders missing here and the versions projects kept
// on another computer, each with "Bring back". Bringing back refuses a place
// outside home, hidden, or where programs start by themselves and asks the
// user for another folder; one project is brought back at a time. A preview
// (the state not live) offers neither connecting nor bringing back. GUI
// thread only.

#include "app/settings/SettingsCard.h"
#include "app/settings/SettingsWindowState.h"
#include "platform/Result.h"
#include "sync/AppDocuments.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

struct OtherComputersSource {
    // Empty: the vault app missing, nothing synced.
    std::function<OtherComputers()> read;
    // Opens the vault app's connect link.
    std::function<void()> connectVault;
    // Brings a missing project back into `folder` (judged safe, or chosen by
    // the user) and answers on the GUI thread with the folder, or the
    // failure's sentence. Empty: projects are listed without a way back.
    using BringBack = std::function<void(const ZoruSync::GitProject&, const std::string& folder,
                                         std::function<void(platform::Result<std::string>)> done)>;
    BringBack bringBack;
};

class OtherComputersCard : public SettingsCard {
    Q_OBJECT
public:
    using ChooseFolder =
        std::function<void(const std::string& title, std::function<void(std::optional<std::string>)> chosen)>;
    struct Hooks {
        OtherComputersSource others;
        // Asks the user for a folder to bring a project back into, when its
        // synced place is refused; answers none when the user cancels.
        // Empty: the desktop's folder chooser.
        ChooseFolder chooseFolder;
        std::string home;
    };

    explicit OtherComputersCard(Hooks hooks, QWidget* parent = nullptr);

    void show(const SettingsState& state);

    void connectVaultPressed();
    // Brings back the project `repo` of the state last shown.
    void bringBackPressed(const std::string& repo);
    // The project goes into the chosen folder, under its synced folder's name.
    static std::string chosenPlace(const ZoruSync::GitProject& project, const std::string& chosen);

    // The projects being brought back now.
    const std::set<std::string>& bringing() const { return bringing_; }

private:
    QWidget* projectRow(const ZoruSync::GitProject& project, bool mayAct);
    void bringBackInto(const ZoruSync::GitProject& project, const std::string& folder);
    void chooseFolder(const std::string& title, std::function<void(std::optional<std::string>)> chosen);

    Hooks hooks_;
    SettingsState shown_;
    std::set<std::string> bringing_;
};
