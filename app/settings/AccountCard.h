#pragma once
// The Settings page's account card: signed out, the family's sign-in view,
// whose press opens the browser and waits; signed in, who is signed in with
// a way to sign out. GUI thread only.

#include "app/settings/SettingsCard.h"
#include "app/settings/SettingsWindowState.h"
#include "platform/Defaults.h"

#include <functional>
#include <memory>

class AccountCard : public SettingsCard {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> signIn;  // opens the browser; the answer comes by link
        std::function<void(std::function<void()> done)> signOut;
        // Names the maker's web site in the sign-in view's tips. Never null.
        std::shared_ptr<platform::Defaults> preferences;
    };

    explicit AccountCard(Hooks hooks, QWidget* parent = nullptr);

    void show(const SettingsState& state);
    void signOutPressed();

private:
    QWidget* signInView();

    Hooks hooks_;
};
