#pragma once
// The account's GitHub repositories in the window: the list's rows for those
// not on this computer, loaded off the GUI thread after every applied scan
// and whenever the GitHub sign-in changes, and the confirmation after
// repositories were chosen for the app on GitHub. GUI thread only.

#include "git/GitHubRepo.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FlowWindow.h"
#include "ui/window/state/GitHubList.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class WindowModel;
struct WindowSources;

class GitHubFlow : public QObject {
    Q_OBJECT
public:
    GitHubFlow(WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window);
    ~GitHubFlow() override;

    // (Re)loads the GitHub rows on a worker. The rows change only when a
    // complete answer of the newest load arrives (or the sign-in is gone).
    void load();
    // The confirmation after repositories were chosen for the app on GitHub;
    // `notHere` of them are not cloned on this computer. "Show them" opens
    // the GitHub place.
    void showChosen(const std::vector<GitHub::Repo>& repositories, int notHere);

private:
    WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    // Shared with the loads' workers, which may outlive the window.
    std::shared_ptr<GitHubList::Loads> loads_ = std::make_shared<GitHubList::Loads>();
    std::uint64_t watch_ = 0;  // the GitHub sign-in observer
};
