#pragma once
// Asks the user for folders. Through the desktop's file chooser portal
// (xdg-desktop-portal's FileChooser over the session bus) when the desktop
// has one, so the chooser is the desktop's own, in its look; otherwise a
// chooser drawn in the app's look. Either starts in home, never in the
// process's working folder. Main thread only.

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace FolderChooser {

struct Ask {
    QString title;        // the chooser window's: a few words, never the guidance
    QString accept;       // the accepting button's words
    bool multiple = false;
    // What to choose and why, in a sentence, shown inside the app's own
    // chooser (the portal has no place for one); empty: none.
    QString guidance;
};
// `done` gets the chosen folders, none when the user cancelled; it is called
// once, later, on the main thread (never from inside `choose`).
using Done = std::function<void(std::vector<std::string>)>;
void choose(QWidget* window, const Ask& ask, Done done);

// The portal's bus name: "org.freedesktop.portal.Desktop". Tests name a
// stand-in of their own (tests running side by side share one bus); empty
// sets the real name back.
QString portalService();
void setPortalServiceForTesting(const QString& name);
// Whether the session bus has (or can start) the portal.
bool portalAvailable();

}  // namespace FolderChooser
