#include "ui/views/RowList.h"

#include "ui/kit/OTMotion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace {

// A row of a given height, counting how many of its kind were made.
class FixedRow : public ListRow {
public:
    FixedRow(int height, int* made) : ListRow() {
        setMinimumHeight(height);
        ++*made;
    }
};

struct Listed {
    std::vector<std::string> keys;
    std::vector<int> heights;
};

Listed items(int n, int tallEvery = 0) {
    Listed out;
    for (int i = 0; i < n; ++i) {
        out.keys.push_back("p" + std::to_string(i));
        out.heights.push_back(tallEvery && i % tallEvery == 0 ? 90 : 50);
    }
    return out;
}

class RowListTest : public ::testing::Test {
protected:
    void SetUp() override {
        OTMotion::setStillForTesting(true);
        list.resize(600, 400);
        list.show();
    }
    void TearDown() override { OTMotion::setStillForTesting(std::nullopt); }
    RowList::Make maker(const Listed& l) {
        return [this, heights = l.heights](std::size_t i) { return new FixedRow(heights[i], &made); };
    }
    void idle() {
        for (int i = 0; i < 200; ++i) QApplication::processEvents();
    }
    // The made rows that show in the viewport, top to bottom.
    std::vector<std::pair<std::string, QRect>> inView() const {
        std::vector<std::pair<std::string, QRect>> out;
        for (const auto& [key, row] : list.made())
            if (row->geometry().intersects(list.viewport()->rect())) out.emplace_back(key, row->geometry());
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second.top() < b.second.top(); });
        return out;
    }
    RowList list;
    int made = 0;
};

TEST_F(RowListTest, MakesOnlyTheRowsAroundTheViewAndStacksThemWithoutGaps) {
    const auto l = items(300, 7);
    list.setItems(l.keys, maker(l));
    idle();
    EXPECT_LE(made, 30);  // three screens of 50-px rows at most, not 300
    const auto shown = inView();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, "p0");
    EXPECT_EQ(shown.front().second.top(), 0);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].second.top(), shown[i - 1].second.bottom() + 1) << shown[i].first;
        EXPECT_EQ(shown[i].first, "p" + std::to_string(i));
    }
    EXPECT_EQ(shown[0].second.height(), 90);  // measured, not the estimate
    EXPECT_EQ(shown[0].second.width(), list.viewport()->width());
    // The scroll range covers every row at its measured height.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    idle();
    const auto last = inView();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().first, "p299");
    EXPECT_EQ(last.back().second.bottom(), list.viewport()->height() - 1);
}

TEST_F(RowListTest, RevealScrollsJustEnoughToShowTheWholeRow) {
    const auto l = items(300, 5);
    list.setItems(l.keys, maker(l));
    idle();
    for (const std::string key : {"p250", "p3", "p120", "p299", "p0"}) {
        SCOPED_TRACE(key);
        list.reveal(key);
        ASSERT_TRUE(list.made().count(key));
        const QRect r = list.made().at(key)->geometry();
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.bottom(), list.viewport()->height() - 1);
        const int value = list.verticalScrollBar()->value();
        list.reveal(key);  // already in view: nothing moves
        EXPECT_EQ(list.verticalScrollBar()->value(), value);
    }
}

TEST_F(RowListTest, NewItemsReplaceEveryRowAndAnEntranceMakesThemOnePerTurnInOrder) {
    const auto first = items(40);
    list.setItems(first.keys, maker(first));
    std::vector<std::size_t> entered;
    Listed second;
    for (int i = 0; i < 20; ++i) {
        second.keys.push_back("q" + std::to_string(i));
        second.heights.push_back(50);
    }
    made = 0;
    list.setItems(second.keys, maker(second), [&](ListRow*, std::size_t i) { entered.push_back(i); });
    EXPECT_EQ(made, 1);  // the rest wait for the event loop
    idle();
    for (const auto& [key, row] : list.made()) EXPECT_EQ(key[0], 'q');
    ASSERT_GE(entered.size(), 8u);  // the whole view: 400 px of 50-px rows
    for (std::size_t i = 0; i < entered.size(); ++i) EXPECT_EQ(entered[i], i);
    // Rows made later, by scrolling, are not part of the entrance.
    const auto before = entered.size();
    list.reveal("q19");
    idle();
    EXPECT_EQ(entered.size(), before);
}

// Rows made for one list show the next one's items when a refill is given:
// a keystroke of the search then makes no widgets. A row the refill turns
// down is dropped and made anew.
TEST_F(RowListTest, ARefillShowsNewItemsInTheRowsMadeBefore) {
    const auto first = items(300);
    std::map<ListRow*, std::string> showing;
    auto maker = [&](const Listed& l) -> RowList::Make {
        return [&, keys = l.keys](std::size_t i) {
            auto* row = new FixedRow(50, &made);
            showing[row] = keys[i];
            return row;
        };
    };
    auto refill = [&](const Listed& l, bool takes) -> RowList::Refill {
        return [&, keys = l.keys, takes](ListRow* row, std::size_t i) {
            if (takes) showing[row] = keys[i];
            return takes;
        };
    };
    list.setItems(first.keys, maker(first), {}, refill(first, true));
    idle();
    const int madeForFirst = made;
    Listed second;
    for (int i = 0; i < 100; ++i) {
        second.keys.push_back("q" + std::to_string(i));
        second.heights.push_back(50);
    }
    list.setItems(second.keys, maker(second), {}, refill(second, true));
    idle();
    EXPECT_EQ(made, madeForFirst);  // every row of the second list was one of the first's
    const auto shown = inView();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, "q0");
    for (const auto& [key, row] : list.made()) {
        EXPECT_EQ(showing[row], key);
        EXPECT_TRUE(row->isVisible()) << key;
    }

    list.setItems(first.keys, maker(first), {}, refill(first, false));
    idle();
    EXPECT_GT(made, madeForFirst);
    for (const auto& [key, row] : list.made()) EXPECT_EQ(showing[row], key);
}

}  // namespace
