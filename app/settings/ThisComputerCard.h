#pragma once
// The Settings page's card for this computer: the tray and weekly-check
// switches (written to the app's defaults store), open at login (the
// desktop's autostart entry) and the interface language, shown as the state
// has them. A switch the desktop refuses goes back with a warning; another
// language asks to reopen the app. GUI thread only.

#include "app/settings/SettingsCard.h"
#include "app/settings/SettingsWindowState.h"
#include "app/shell/ThisComputer.h"
#include "platform/Defaults.h"

#include <memory>

class ThisComputerCard : public SettingsCard {
    Q_OBJECT
public:
    // `preferences` holds the two switches; never null.
    ThisComputerCard(shell::LoginItem loginItem, std::shared_ptr<platform::Defaults> preferences,
                     QWidget* parent = nullptr);

    void show(const SettingsState& state);

private:
    void loginToggled(bool on);
    void languageChosen(int segment);

    shell::LoginItem loginItem_;
    std::shared_ptr<platform::Defaults> preferences_;
};
