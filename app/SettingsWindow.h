#pragma once
// The app's one Settings window, made on first use and kept for the life of
// the app: closing only hides it. It stands on the kit's settings window;
// its pages are rebuilt from the stored values every time they show, and
// each control writes its value back at once.
//
// Only "On this computer" is here: the account, GitHub and other-computers pages need
// services the app does not have yet and are left out rather than shown empty.

#include "app/shell/ThisMac.h"

#include <QList>
#include <QObject>
#include <QPointer>

class OTSettingsWindow;
class QWidget;

class SettingsWindowController : public QObject {
public:
    explicit SettingsWindowController(shell::LoginItem loginItem, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    OTSettingsWindow* window() const { return window_; }
    // Shows the window on its current page, rebuilt from current state, in front.
    void showWindow();

private:
    QList<QWidget*> thisMacViews();
    void loginToggled(bool on);
    void languageChosen(int segment);

    shell::LoginItem loginItem_;
    OTSettingsWindow* window_;
};
