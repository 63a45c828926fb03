#pragma once
// The "Save to" row of the dialogs that write something out of a project: a
// label and a menu of places, ending with "Choose a Folder…". It comes back
// with the folder chosen last on this computer. Main thread only.

#include "cleanup/Destination.h"
#include "language/ZoruSync.h"
#include "platform/Defaults.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

class DestinationPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* rememberKey = "lastDestination";
    static constexpr const char* machineKey = "lastDestinationMachine";

    // Asks the user for a folder; none when nothing was chosen.
    using ChooseFolder = std::function<std::optional<std::string>()>;

    // `store`: the app's general defaults store, where the choice is kept.
    // `chooseFolder` answers "Choose a Folder…"; empty: the app's one folder
    // chooser (FolderChooser), whose answer comes later. `sync` is told when
    // the remembered choice changes.
    DestinationPicker(std::shared_ptr<platform::Defaults> store, const std::vector<Destination>& extra,
                      ChooseFolder chooseFolder, ZoruSync::Notes sync);

    // The place selected now; none while the selection is no place.
    std::optional<Destination> chosen() const;
    const std::vector<Destination>& places() const { return places_; }
    QComboBox* popup() const { return popup_; }
    std::function<void()> onChange;

private:
    void rebuildMenu();
    void picked(int index);
    // A folder from "Choose a Folder…" (none: cancelled) joins the menu, chosen.
    void chose(const std::optional<std::string>& folder);
    void remember();

    std::shared_ptr<platform::Defaults> store_;
    ChooseFolder chooseFolder_;
    ZoruSync::Notes sync_;
    QComboBox* popup_ = nullptr;
    std::vector<Destination> places_;
    int lastPicked_ = 0;
};
