#pragma once
// The main window's scrolling list of rows. Only the rows in view (and a
// screenful around them) exist as widgets: a home with hundreds of projects
// would otherwise spend most of a second building rows nobody sees, on the
// GUI thread, at every refresh and at every keystroke of the search.
//
// Rows are made on demand by the caller's factory and owned by the list; a
// row that leaves the kept range is deleted later (never inside its own
// event handler). A row's height is what it asks for at the list's width
// (ListRow's minimum height); rows not measured yet count as the estimate.

#include "ui/views/ProjectRow.h"

#include <QAbstractScrollArea>

#include <functional>
#include <map>
#include <string>
#include <vector>

class RowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Make = std::function<ListRow*(std::size_t index)>;
    explicit RowList(QWidget* parent = nullptr);

    // Called with each row the first fill after setItems makes, and its index.
    using Entrance = std::function<void(ListRow*, std::size_t index)>;
    // Shows item `index` in a row made before, for another item or an
    // earlier list; false when that row cannot show it (then it is dropped
    // and `make` asked). Refilling a row costs a few texts; making one costs
    // a few dozen widgets, and a refresh or a keystroke needs a screenful.
    using Refill = std::function<bool(ListRow*, std::size_t index)>;
    // Replaces every item and the view stays at the same scroll offset where
    // it can. Rows made before are dropped, or with a refill kept aside for
    // the new items (the one that showed the same key first). With an
    // entrance, even the rows in view are made one per turn of the event loop
    // (they enter one after another anyway), so a refresh never holds the
    // GUI thread for a screenful.
    void setItems(std::vector<std::string> keys, Make make, Entrance entrance = {}, Refill refill = {});
    const std::vector<std::string>& keys() const { return keys_; }
    // The rows that exist now, by key (those in or near view).
    const std::map<std::string, ListRow*>& made() const { return made_; }
    // Scrolls as little as needed to show the item's whole row.
    void reveal(const std::string& key);
    // Top and height of an item's row in content coordinates (estimates for
    // rows not measured yet); {-1, 0} for an unknown key.
    std::pair<int, int> span(const std::string& key) const;

    static constexpr int estimate = 50;

    // Up and Down while the list has the keyboard focus: the owner moves
    // its selection by `by` rows (-1 or 1), as in every list on the desktop.
    Q_SIGNAL void stepped(int by);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRows();
    // `allowance`: how many rows outside the view this pass may make.
    void place(int allowance);
    int heightOf(std::size_t index) const;
    ListRow* rowFor(std::size_t index);
    ListRow* spareFor(std::size_t index);
    // Out of the kept range: hidden and kept aside for a refill, else deleted later.
    void release(const std::string& key, ListRow* row);
    void updateRange();

    std::vector<std::string> keys_;
    Make make_;
    Entrance entrance_;  // empty once the first fill is done
    Refill refill_;
    // Hidden rows waiting to be refilled, each with the key it showed last.
    std::vector<std::pair<std::string, ListRow*>> spare_;
    std::vector<int> heights_;  // 0: not measured at the current width
    std::map<std::string, ListRow*> made_;
    int measuredWidth_ = -1;
    bool placing_ = false;
    bool fillAsked_ = false;  // the rows around the view are to be made on a later turn
};
