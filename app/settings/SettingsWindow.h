#pragma once
// The app's one Settings window, made on first use and kept for the life of
// the app: closing only hides it. One column 540 wide: the title and four
// sections, each a heading over one card (the account, GitHub, this computer,
// your other computers). Each card is a view of its own that owns its
// widgets and actions (app/settings/*Card.h); the window reads what the page
// shows as one SettingsState at every rebuild — from the live sources, or
// the preview's fixed value — hands it to the cards and fits itself to
// them. Every change of state rebuilds the page from current state. The
// window's height follows its content and its top edge stays where it is,
// so a page that grows grows downward.
//
// The account comes through the shell's services, GitHub through its client
// (git/GitHub.h; the network waits run on workers), and settings sync through
// `OtherComputersSource`, which whoever runs sync fills in. Sync's news is
// ZoruSync::changedNote. GUI thread only.

#include "app/settings/OtherComputersCard.h"
#include "app/settings/SettingsWindowState.h"
#include "app/shell/Services.h"
#include "app/shell/ThisComputer.h"
#include "git/GitHub.h"
#include "platform/Defaults.h"
#include "sync/AppSync.h"
#include "ui/kit/OTRoomScreens.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountCard;
class GitHubCard;
class QVBoxLayout;
class QWidget;
class ThisComputerCard;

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
        OtherComputersCard::ChooseFolder chooseFolder;
        // How the GitHub waits sleep, in seconds (tests: a clock of their own).
        GitHub::Sleep sleep;
        std::string home;
        // The app's general defaults store, which holds the two switches.
        // Never null.
        std::shared_ptr<platform::Defaults> preferences;
        // The screen columns the family's other apps claim, which the window
        // keeps clear of; none handed: nothing is claimed.
        family::OTRoomScreens::Claims room;
    };

    SettingsWindowController(shell::LoginItem loginItem, Hooks hooks, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QWidget* window() const { return window_; }
    // Shows the window in front, re-reading state.
    void showWindow();
    // Rebuilds the page; `fetch` also re-reads what GitHub lets the app see.
    void refresh(bool fetch);
    void build();

    // Shows `preview` instead of the live state; none: live again.
    void setPreview(std::optional<Preview> preview);
    // What the page shows now.
    const SettingsState& state() const { return state_; }

    // The user came back to the app (the desktop activated it).
    void becameActive();

    AccountCard& account() const { return *account_; }
    GitHubCard& gitHub() const { return *gitHub_; }
    OtherComputersCard& otherComputers() const { return *others_; }
    QWidget* column() const { return column_; }

    // The frame after a rebuild: same x, width and top edge; the bar's height
    // plus the column's (its margins included).
    static QRect grownFrame(const QRect& old, int contentHeight);

private:
    QWidget* makeBar();
    void makeCards();
    void watchNews();
    SettingsSources liveSources() const;
    std::function<SettingsState()> previewReader(const Preview& preview) const;
    void comeForward();
    void handChosen(const std::vector<GitHub::Repo>& chosen);
    void resize();

    shell::LoginItem loginItem_;
    Hooks hooks_;
    QWidget* window_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    AccountCard* account_ = nullptr;
    GitHubCard* gitHub_ = nullptr;
    ThisComputerCard* thisComputer_ = nullptr;
    OtherComputersCard* others_ = nullptr;
    // The live sources, or the preview's fixed state.
    std::function<SettingsState()> read_;
    SettingsState state_;
    std::vector<std::uint64_t> watchers_;
};
