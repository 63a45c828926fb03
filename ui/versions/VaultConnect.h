#pragma once
// Connecting this computer's versions tool to the vault: the shown dialog
// closes, the vault app is asked (it asks the user), and a toast says how it
// went; the selected project's card is read again after. GUI thread only.

#include "projects/Project.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <functional>

class DialogHost;
class WindowModel;
struct WindowSources;

class VaultConnect : public QObject {
    Q_OBJECT
public:
    VaultConnect(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window,
                 std::function<void(const Project&)> refreshCard);

    void press();

private:
    void connected();

    const WindowModel& model_;
    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    std::function<void(const Project&)> refreshCard_;
};
