#pragma once
// The Settings page's GitHub card and the GitHub work it starts: the device
// sign-in (a code copied and GitHub's page opened, then a wait on a worker),
// the repositories chosen on GitHub (read on a worker; while the user
// chooses, watched until the listing changes or the user comes back), and
// disconnecting. What it shows comes from the page's state (connected, as
// whom) and from its own work under way (the code, a problem, the chosen
// list, whether a choice is awaited). A preview sets the code and the list
// instead, and the card's work then changes nothing. GUI thread only; the
// network waits run on workers and answer here.

#include "app/settings/SettingsCard.h"
#include "app/settings/SettingsWindowState.h"
#include "git/GitHub.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GitHubCard : public SettingsCard {
    Q_OBJECT
public:
    struct Hooks {
        explicit Hooks(GitHub::Client github) : github(std::move(github)) {}
        GitHub::Client github;
        // Opens a web address (the browser).
        std::function<void(const std::string& url)> open;
        // How the waits sleep, in seconds; empty: real time, in short steps
        // so a stopped wait ends soon.
        GitHub::Sleep sleep;
        // Brings the window in front when the sign-in came through.
        std::function<void()> comeForward;
        // A choice on GitHub ended with these repositories.
        std::function<void(const std::vector<GitHub::Repo>&)> chose;
    };

    explicit GitHubCard(Hooks hooks, QWidget* parent = nullptr);
    ~GitHubCard() override;

    void show(const SettingsState& state);
    // Shows `code` and `chosen` in place of the card's own work; the preview
    // ending clears both.
    void preview(std::optional<GitHub::DeviceCode> code, std::optional<std::vector<GitHub::Repo>> chosen);

    // Re-reads what GitHub lets the app see; `then` runs with the listing.
    void readChosen(std::function<void(const std::vector<GitHub::Repo>&)> then = nullptr);
    // The user came back to the app: a choice awaited is read now.
    void becameActive();

    void connectPressed();
    void openPressed();
    void cancelPressed();
    void choosePressed();
    void disconnectPressed();

    const std::optional<GitHub::DeviceCode>& code() const { return code_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::vector<GitHub::Repo>>& chosen() const { return chosen_; }
    bool choosing() const { return choosing_; }

private:
    QWidget* signingInView();
    QWidget* connectedHeader(const SettingsState& state);
    QList<QWidget*> connectedViews(const SettingsState& state);
    QList<QWidget*> connectViews();
    GitHub::Sleep sleepUnless(std::shared_ptr<std::atomic<bool>> stop) const;
    void waitForSignIn(const GitHub::DeviceCode& code);
    void signedIn(const std::string& token);
    void copyAndOpen(const GitHub::DeviceCode& code);
    void finishChoosing();
    void stopWaiting();
    void stopWatching();

    Hooks hooks_;
    // Whether the state last shown was live: a preview's list stays.
    bool live_ = true;
    std::optional<GitHub::DeviceCode> code_;
    std::optional<std::string> problem_;
    // Set to stop the sign-in wait or the choosing watch under way.
    std::shared_ptr<std::atomic<bool>> waiting_;
    std::shared_ptr<std::atomic<bool>> watching_;
    std::optional<std::vector<GitHub::Repo>> chosen_;
    bool choosing_ = false;
};
