#pragma once
// The storage page's facts, slow to gather: measured on the thread pool and
// shown when they come back, then again with the GitHub account's numbers
// while the page still shows. GUI thread only.

#include "ui/dialogs/FlowWindow.h"
#include "ui/views/rules/StorageFacts.h"

#include <QObject>

class StorageView;
class WindowModel;
struct WindowSources;

class StorageLoader : public QObject {
public:
    StorageLoader(const WindowModel& model, const WindowSources& sources, FlowWindow window, StorageView& view);

    // Gathers this computer's facts from the model's last result and shows them.
    void load();

private:
    void addGitHubFacts(StorageFacts facts);

    const WindowModel& model_;
    const WindowSources& sources_;
    FlowWindow window_;
    StorageView& view_;
};
