#pragma once
// The app's one Settings window, made on first use and kept for the life of
// the app: closing only hides it. One column 540 wide: the title and four
// sections, each a heading over one card (the account, GitHub, this computer,
// your other computers). Every change of state rebuilds the whole page from
// current state; nothing is updated in place. The window's height follows
// its content and its top edge stays where it is, so a page that grows
// grows downward.
//
// The account comes through the shell's services, GitHub through its client
// (git/GitHub.h; the network waits run on workers), and settings sync through
// `OtherComputersSource`, which whoever runs sync fills in; every rebuild reads
// them as one `SettingsState` (or takes the preview's), and each card is drawn
// from that value. Sync's news is ZoruSync::changedNote. GUI thread only.

#include "app/SettingsWindowState.h"
#include "app/shell/Services.h"
#include "app/shell/ThisComputer.h"
#include "git/GitHub.h"
#include "platform/Defaults.h"
#include "platform/Result.h"
#include "sync/AppDocuments.h"
#include "sync/AppSync.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class QWidget;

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

class SettingsWindowController : public QObject {
public:
    static constexpr int width = 540;

    using Preview = SettingsPreview;

    struct Hooks {
        // The GitHub account's client, made from the run's bundle.
        explicit Hooks(GitHub::Client github) : github(std::move(github)) {}
        GitHub::Client github;
        shell::ShellServices account;  // isSignedIn, signIn, signOut, accountEmail
        OtherComputersSource others;
        // Hands the repositories just chosen on GitHub to the main window,
        // which shows itself with them. Empty: the page only shows them.
        std::function<void(const std::vector<GitHub::Repo>&)> showChosen;
        // Opens a web address (the browser).
        std::function<void(const std::string& url)> open;
        // Asks the user for a folder to bring a project back into, when its
        // synced place is refused; answers none when the user cancels.
        // Empty: the desktop's folder chooser.
        std::function<void(const std::string& title, std::function<void(std::optional<std::string>)> chosen)>
            chooseFolder;
        // How the GitHub waits sleep, in seconds (tests: a clock of their own).
        GitHub::Sleep sleep;
        std::string home;
        // The app's general defaults store, which holds the two switches.
        // Never null.
        std::shared_ptr<platform::Defaults> preferences;
    };

    SettingsWindowController(shell::LoginItem loginItem, Hooks hooks, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QWidget* window() const { return window_; }
    // Shows the window in front, re-reading state.
    void showWindow();
    void refresh(bool fetch);
    void build();

    // Shows `preview` instead of the live state; none: live again.
    void setPreview(std::optional<Preview> preview);
    // What the page shows now.
    const SettingsState& state() const { return state_; }

    // The GitHub card's actions.
    void connectGitHubPressed();
    void openGitHubPressed();
    void cancelGitHubPressed();
    void chooseRepositoriesPressed();
    void disconnectGitHubPressed();
    void signOutPressed();
    void connectVaultPressed();
    void bringBackPressed(const std::string& repo);
    // The project goes into the chosen folder, under its synced folder's name.
    static std::string chosenPlace(const ZoruSync::GitProject& project, const std::string& chosen);
    // The user came back to the app (the desktop activated it).
    void becameActive();

    const std::optional<GitHub::DeviceCode>& gitHubCode() const { return gitHubCode_; }
    const std::optional<std::string>& gitHubProblem() const { return gitHubProblem_; }
    const std::optional<std::vector<GitHub::Repo>>& chosen() const { return chosen_; }
    bool choosing() const { return choosing_; }
    const std::set<std::string>& bringing() const { return bringing_; }
    QWidget* column() const { return column_; }

    // The frame after a rebuild: same x, width and top edge; the bar's height
    // plus the column's (its margins included).
    static QRect grownFrame(const QRect& old, int contentHeight);

private:
    QList<QWidget*> accountViews(const SettingsState& state);
    QList<QWidget*> gitHubViews(const SettingsState& state);
    QList<QWidget*> thisComputerViews();
    QList<QWidget*> otherComputersViews(const SettingsState& state);
    QWidget* signingInCard();
    QWidget* connectedHeader(const SettingsState& state);
    SettingsSources liveSources() const;
    void readChosen(std::function<void(const std::vector<GitHub::Repo>&)> then);
    void finishChoosing();
    void bringBackInto(const ZoruSync::GitProject& project, const std::string& folder);
    void chooseFolder(const std::string& title, std::function<void(std::optional<std::string>)> chosen);
    void waitForSignIn(const GitHub::DeviceCode& code);
    void signedInToGitHub(const std::string& token);
    void copyAndOpen(const GitHub::DeviceCode& code);
    void stopWaiting();
    void stopWatching();
    void loginToggled(bool on);
    void languageChosen(int segment);
    void resize();

    shell::LoginItem loginItem_;
    Hooks hooks_;
    QWidget* window_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    // The live sources, or the preview's fixed state.
    std::function<SettingsState()> read_;
    SettingsState state_;
    std::vector<std::uint64_t> watchers_;
    std::optional<GitHub::DeviceCode> gitHubCode_;
    std::optional<std::string> gitHubProblem_;
    // Set to stop the sign-in wait or the choosing watch under way.
    std::shared_ptr<std::atomic<bool>> gitHubWaiting_;
    std::shared_ptr<std::atomic<bool>> choosingWatch_;
    std::set<std::string> bringing_;
    std::optional<std::vector<GitHub::Repo>> chosen_;
    bool choosing_ = false;
};
