#pragma once
// The one-time offer, on a computer newly connected to the vault, to take the
// settings and lists the user's other computers keep in sync: a dialog of the
// window's dialog host. Fetching runs on a worker and applies nothing; the
// offer never interrupts a shown dialog. Only a restore that went through,
// or "Not now", answers the offer: one that failed says so and offers again,
// and closing the dialog leaves the offer for the next start. GUI thread only.

#include "sync/AppSync.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>

class DialogBody;
class DialogHost;
class Modal;
struct WindowSources;

class RestoreFlow : public QObject {
    Q_OBJECT
public:
    RestoreFlow(DialogHost& host, const WindowSources& sources);

    // Asks the vault once (off the GUI thread) whether this computer should
    // take the user's synced settings and lists; the offer waits for a shown
    // dialog to close. Nothing without sync.
    void offerIfNew();
    void laterPressed();
    // The offer's dialog; the demo tour pictures it with its sample offer.
    void show(std::map<std::string, SyncBody> all, ZoruSync::RestoreSummary summary);

private:
    void restorePressed(const std::map<std::string, SyncBody>& all, DialogBody* body, Modal* modal);

    DialogHost* host_;
    const WindowSources& sources_;
    std::function<void()> later_;
    bool offering_ = false;  // an offer is being fetched or waits for a dialog
};
