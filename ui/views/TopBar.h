#pragma once
// The bar across the top of the main window: the app's name, the project
// search, the add-folder, look-again and Undo buttons, and the two buttons
// that act on every project (back up Git history, free up). It owns these
// widgets; presses leave through the closures, and the window tells it what
// each button may do now. The window moves by it. Main thread only.

#include "ui/views/Tips.h"
#include "ui/views/rules/DashboardFigures.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class OTButton;
class OTIconButton;
class QLineEdit;

class TopBar : public DragBar {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);

    // The free-up button's title and both wide buttons' state, the search's
    // placeholder.
    void show(const DashboardFigures& shown);
    // While a scan runs the look-again button is off and says so.
    void setScanning(bool scanning, const std::string& tooltip);
    // Off while there is nothing to undo (or an Undo is moving items back);
    // without a tooltip the one shown stays.
    void setUndo(bool enabled, const std::optional<std::string>& tooltip = std::nullopt);
    void focusSearch();

    std::function<void()> onAddFolder, onRescan, onUndo, onBackUp, onFree;
    // The search as typed, after every change.
    std::function<void(const QString&)> onSearch;

    QLineEdit* searchField() const { return search_; }

private:
    QLineEdit* search_ = nullptr;
    OTIconButton* rescan_ = nullptr;
    OTIconButton* undo_ = nullptr;
    OTButton* backUp_ = nullptr;
    OTButton* free_ = nullptr;
};
