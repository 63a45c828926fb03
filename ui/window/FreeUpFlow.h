#pragma once
// Freeing space, each a dialog of the window's dialog host: the in-use check,
// the ticked list, the move to the Trash as one journalled batch and the
// result with Undo; the move into the vault instead (the vault app's approval
// the first time); deleting Trash items for good; clearing Docker's
// leftovers. Every slow step runs on the thread pool inside the dialog.
// GUI thread only.

#include "cleanup/Journal.h"
#include "cleanup/TrashReview.h"
#include "projects/Project.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FlowWindow.h"
#include "vault/VaultMove.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DialogBody;
class Modal;
class WindowModel;
struct WindowSources;

class FreeUpFlow : public QObject {
    Q_OBJECT
public:
    FreeUpFlow(WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window);

    // Every clutter folder of every entry, titled "Free up space".
    void freeAll();
    // Every clutter folder of the project, titled "Free up <name>".
    void freeUpProject(const std::string& projectPath);
    // Only the given clutter folders of the project (paths of its clutter;
    // unknown ones are left out), titled "Free up <name>".
    void freeUpFolders(const std::string& projectPath, const std::vector<std::string>& folders);
    // The one entry of every free-up request: an empty list opens nothing.
    void confirmFreeUp(const std::vector<Clutter>& clutter, const std::string& title);
    // The free-up list's Move to Vault button: its ticked rows go into the
    // vault, after the vault app's approval the first time.
    void moveToVaultPressed();
    // The vault app granted access: a waiting move goes on.
    void vaultConnected();
    // The vault move's screens, each filling a shown dialog; the demo tour
    // pictures them too.
    void showVaultWaiting(DialogBody* body, Modal* modal);
    DialogHost::BusyForm vaultMovingForm() const;
    void showVaultMoved(const VaultMove::Outcome& outcome, DialogBody* body, Modal* modal);
    void showVaultFailed(const std::string& why, DialogBody* body, Modal* modal);
    // Deleting the given items of the Trash review for good, after asking.
    void confirmDeleteForGood(const std::vector<TrashItem>& items);
    // Clears Docker's unused images and build cache; nothing while unknown.
    void dockerPressed();

private:
    using Say = DialogHost::Say;
    using BusyForm = DialogHost::BusyForm;
    struct Checked;
    void showFreeUp(std::vector<Clutter> clutter, std::string title, std::shared_ptr<Checked> checked,
                    DialogBody* body, Modal* modal);
    void moveToTrash(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                     DialogBody* body, Modal* modal);
    void showFreed(const Journal::Partial& moved, std::size_t chosen, DialogBody* body, Modal* modal);
    void runVaultMove(std::vector<Clutter> chosen, std::string title, std::vector<std::string> busyPaths,
                      DialogBody* body, Modal* modal);
    std::string projectName(const Clutter& clutter) const;
    std::vector<Project> everything() const;

    WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    // The free-up list's Move to Vault action, kept with its dialog.
    std::function<void()> vaultChoice_;
    // The move that waits for the vault app's approval (at most one).
    std::function<void()> afterVaultConnects_;
};
