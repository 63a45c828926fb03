#include "ui/views/RowList.h"

#include "ui/kit/OTTurns.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <set>

RowList::RowList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's background shows through, as under a plain scroll area.
    viewport()->setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(25);
    UI::selfHidingScrollBars(this);
}

namespace {
// Enough spare rows for a screen or two around the view; more would only hold memory.
constexpr std::size_t mostSpare = 48;
}  // namespace

void RowList::setItems(std::vector<std::string> keys, Make make, Entrance entrance, Refill refill) {
    refill_ = std::move(refill);
    for (auto& [key, row] : made_) release(key, row);
    made_.clear();
    if (!refill_) {
        for (auto& [key, row] : spare_) row->deleteLater();
        spare_.clear();
    }
    keys_ = std::move(keys);
    make_ = std::move(make);
    heights_.assign(keys_.size(), 0);
    entrance_ = std::move(entrance);
    place(entrance_ ? 1 : 0);
}

int RowList::heightOf(std::size_t index) const { return heights_[index] > 0 ? heights_[index] : estimate; }

std::pair<int, int> RowList::span(const std::string& key) const {
    int top = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) return {top, heightOf(i)};
        top += heightOf(i);
    }
    return {-1, 0};
}

ListRow* RowList::rowFor(std::size_t index) {
    const auto found = made_.find(keys_[index]);
    if (found != made_.end()) return found->second;
    ListRow* row = spareFor(index);
    if (!row) {
        row = make_(index);
        row->setParent(viewport());
    }
    made_[keys_[index]] = row;
    return row;
}

ListRow* RowList::spareFor(std::size_t index) {
    if (!refill_ || spare_.empty()) return nullptr;
    // The row that showed this key likely shows it alike: fewer texts change.
    auto it = std::find_if(spare_.begin(), spare_.end(), [&](const auto& s) { return s.first == keys_[index]; });
    if (it == spare_.end()) it = spare_.end() - 1;
    ListRow* row = it->second;
    spare_.erase(it);
    if (refill_(row, index)) return row;
    row->deleteLater();
    return nullptr;
}

void RowList::release(const std::string& key, ListRow* row) {
    row->hide();
    if (refill_ && spare_.size() < mostSpare) spare_.emplace_back(key, row);
    else row->deleteLater();
}

void RowList::placeRows() { place(0); }

void RowList::place(int allowance) {
    if (placing_) return;
    placing_ = true;
    const int w = viewport()->width();
    if (w != measuredWidth_) {
        std::fill(heights_.begin(), heights_.end(), 0);
        measuredWidth_ = w;
    }
    bool missing = false;
    // Setting the range or keeping the rows in view still can move the
    // offset, which asks for another pass.
    for (int pass = 0; pass < 3; ++pass) {
        const int value = verticalScrollBar()->value();
        const bool atEnd = value > 0 && value == verticalScrollBar()->maximum();
        const int seen = viewport()->height();
        // A screenful kept on each side, so a wheel step rarely has to make
        // rows; rows in view are made at once, the others a few at a time
        // while the GUI thread is idle.
        const int keepTop = value - seen, keepBottom = value + 2 * seen;
        std::set<std::string> kept;
        int y = 0, shift = 0;
        missing = false;
        for (std::size_t i = 0; i < keys_.size() && y < keepBottom; ++i) {
            const int before = heightOf(i);
            const bool now = y + before > value && y < value + seen && !entrance_;
            const bool fresh = !made_.count(keys_[i]);
            if (seen > 0 && y + before > keepTop && (now || !fresh || allowance > 0)) {
                if (!now && fresh) --allowance;
                ListRow* row = rowFor(i);
                if (heights_[i] == 0) heights_[i] = row->heightFor(w);
                // A row made at another width keeps the least height it had
                // there, which would stretch it over its neighbours.
                row->setMinimumHeight(heights_[i]);
                // A row above the view that turns out taller keeps the view still.
                if (y + before <= value) shift += heights_[i] - before;
                row->setGeometry(0, y - value, w, heights_[i]);
                row->show();
                if (fresh && entrance_) entrance_(row, i);
                kept.insert(keys_[i]);
            } else if (seen > 0 && y + before > keepTop) {
                missing = true;
            }
            y += heightOf(i);
        }
        for (auto it = made_.begin(); it != made_.end();) {
            if (kept.count(it->first)) {
                ++it;
                continue;
            }
            release(it->first, it->second);
            it = made_.erase(it);
        }
        updateRange();
        // At the end the view stays at the end, however the rows measured.
        if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else if (shift != 0) verticalScrollBar()->setValue(value + shift);
        if (verticalScrollBar()->value() == value) break;
    }
    placing_ = false;
    if (!missing) entrance_ = nullptr;
    if (missing && !fillAsked_) {
        // A piece of the GUI thread's work like the window's others, each on
        // a turn of its own.
        fillAsked_ = true;
        OTTurns::later(this, [this] {
            fillAsked_ = false;
            place(1);
        });
    }
}

void RowList::updateRange() {
    int total = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) total += heightOf(i);
    const int seen = viewport()->height();
    verticalScrollBar()->setPageStep(std::max(1, seen));
    verticalScrollBar()->setRange(0, std::max(0, total - seen));
}

void RowList::reveal(const std::string& key) {
    // Rows above the target may be measured on the way, moving it: aim twice.
    for (int pass = 0; pass < 2; ++pass) {
        const auto [top, height] = span(key);
        if (top < 0) return;
        const int value = verticalScrollBar()->value(), seen = viewport()->height();
        if (top < value) verticalScrollBar()->setValue(top);
        else if (top + height > value + seen) verticalScrollBar()->setValue(top + height - seen);
        else return;
        placeRows();
    }
}

void RowList::keyPressEvent(QKeyEvent* event) {
    // Up and Down pick the row beside the selected one rather than scroll:
    // the selection scrolls the list along as it moves.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !keys_.empty()) {
        emit stepped(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void RowList::scrollContentsBy(int, int) { placeRows(); }

void RowList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    placeRows();
}
