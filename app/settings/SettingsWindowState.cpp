/*
 * Builds the value the Settings page draws, either by asking the live sources or from a preview's
 * fixed fields. Both ways fall back to noOtherComputers when nothing describes sync, so the card
 * still has a line to show.
 */
#include "app/settings/SettingsWindowState.h"

#include "language/L.h"

std::string otherComputersLine(bool hasDestination, bool connected, const std::string& status) {
    // The Arabic opens with an Arabic word, so the line reads right to left.
    if (!hasDestination) return L::t("Ostrel Vault isn't on this computer.", "لا يوجد Ostrel Vault على هذا الحاسوب.");
    // Reached only with the vault app present: a missing app wins even if connected is true.
    if (!connected)
        return L::t("Connect Ostrel Vault to keep this on your other computers.",
                    "اربط Ostrel Vault لتحتفظ بهذا على حاسوباتك الأخرى.");
    return status;
}

OtherComputers noOtherComputers() {
    OtherComputers none;
    none.line = otherComputersLine(false, false, {});
    return none;
}

SettingsState SettingsSources::read() const {
    SettingsState state;
    // The source is tested before it is called, since calling an empty std::function throws.
    // Signed out, the email stays unset whatever its source would answer.
    state.signedIn = signedIn && signedIn();
    if (state.signedIn && email) state.email = email();
    state.gitHubConnected = gitHubConnected && gitHubConnected();
    if (state.gitHubConnected && gitHubLogin) state.gitHubLogin = gitHubLogin();
    state.others = others ? others() : noOtherComputers();
    if (thisComputer) state.thisComputer = thisComputer();
    return state;
}

SettingsState SettingsPreview::state() const {
    SettingsState state;
    state.live = false;
    state.signedIn = true;
    state.email = email;
    state.gitHubConnected = gitHub.has_value();
    state.gitHubLogin = gitHub;
    state.others = others ? *others : noOtherComputers();
    return state;
}
