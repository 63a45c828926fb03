#pragma once
// The Trash place of the main window: what this app put in the Trash, with
// the review's verdict for each item, ticks for deleting for good and a Put
// back button on every row. It changes nothing itself: the owner carries
// out what the callbacks report and shows the pane again. Main thread only.

#include "cleanup/TrashReview.h"

#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

class InkLabel;
class OTButton;
class QVBoxLayout;

class TrashReviewView : public QWidget {
    Q_OBJECT
public:
    TrashReviewView();

    // In a wide window the rows stop at this width, centred in the place:
    // stretched across it, a name and its Put back button stood a screen apart.
    static constexpr int greatestWidth = 880;

    void showChecking();
    // Shows the audit's items (safe ones ticked) or the empty state.
    void show(const std::vector<TrashItem>& items);

    std::function<void(std::vector<TrashItem>)> onDelete;
    std::function<void(TrashItem)> onPutBack;

    const std::vector<TrashItem>& items() const { return items_; }
    const std::set<std::string>& ticked() const { return ticked_; }
    std::vector<TrashItem> chosen() const;
    OTButton* deleteButton() const { return deleteButton_; }
    void tick(const std::string& inTrash, bool on);
    void putBack(const std::string& inTrash);
    void deletePressed();

private:
    void clear();
    void refreshButton();

    QVBoxLayout* column_ = nullptr;
    std::vector<TrashItem> items_;
    std::set<std::string> ticked_;
    OTButton* deleteButton_ = nullptr;
    InkLabel* summary_ = nullptr;
};
