#include "kit_test_support.h"

#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QEvent>
#include <QLabel>

#include <functional>

using namespace kit_test;

namespace {

using LabelHeights = KitTest;

const QString shortText = QStringLiteral("Build products");
const QString longText = QStringLiteral(
    "Build products, dependency folders and caches can be made again, so moving them to the Trash is safe.");

// A label of the same kind made afresh with the state under test, asked once.
int freshHeight(const std::function<void(QLabel&)>& shape, int width) {
    OTTextLabel fresh(QString(), OTType::body(), OT::text(), 0);
    shape(fresh);
    return fresh.heightForWidth(width);
}

// Each change a label may go through after it was asked its height: the
// answer after the change must be the one a new label in that state gives,
// not the one remembered from before it.
TEST_F(LabelHeights, AChangedLabelIsMeasuredAgain) {
    struct Row {
        const char* name;
        std::function<void(QLabel&)> change;
    };
    const Row rows[] = {
        {"text", [](QLabel& l) { l.setText(longText + QStringLiteral(" ") + longText); }},
        {"font", [](QLabel& l) { l.setFont(OTType::heading()); }},
        {"wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"margin", [](QLabel& l) { l.setMargin(9); }},
        {"indent", [](QLabel& l) { l.setIndent(40); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(0, 12, 0, 7); }},
    };
    const int width = 160;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto start = [](QLabel& l) { l.setText(longText); };
        OTTextLabel label(QString(), OTType::body(), OT::text(), 0);
        start(label);
        const int before = label.heightForWidth(width);
        ASSERT_EQ(before, freshHeight(start, width));
        r.change(label);
        const int expected = freshHeight(
            [&](QLabel& l) {
                start(l);
                r.change(l);
            },
            width);
        ASSERT_NE(expected, before) << "the change must move the height for this case to show anything";
        EXPECT_EQ(label.heightForWidth(width), expected);
    }
}

// Widths asked in turn, more of them than are remembered, and asked again:
// every answer is the label's own at that width.
TEST_F(LabelHeights, EveryWidthGetsItsOwnHeight) {
    OTTextLabel label(longText, OTType::body(), OT::text(), 0);
    const int widths[] = {90, 140, 200, 90, 320, 460, 140, 90, 200, 60};
    for (int w : widths) {
        SCOPED_TRACE(w);
        EXPECT_EQ(label.heightForWidth(w), freshHeight([](QLabel& l) { l.setText(longText); }, w));
    }
}

// A layout asks a label its height at the room it has, also when the label
// may be no wider than less: the answer is the height at the width it gets,
// or its wrapped lines are cut.
TEST_F(LabelHeights, MoreRoomThanItsWidestIsAnsweredAtItsWidest) {
    OTTextLabel label(longText, OTType::body(), OT::text(), 0);
    label.setMaximumWidth(150);
    const int atWidest = freshHeight([](QLabel& l) { l.setText(longText); }, 150);
    ASSERT_GT(atWidest, freshHeight([](QLabel& l) { l.setText(longText); }, 600));
    EXPECT_EQ(label.heightForWidth(600), atWidest);
    EXPECT_EQ(label.heightForWidth(150), atWidest);
}

// The same width asked again is answered without laying the text out again,
// until the label changes.
TEST_F(LabelHeights, TheSameQuestionIsAnsweredFromMemory) {
    QLabel label(shortText);
    label.setWordWrap(true);
    OTLabelHeights heights;
    int laidOut = 0;
    auto measure = [&](int w) {
        ++laidOut;
        return label.heightForWidth(w);
    };
    const int first = heights.at(label, 120, measure);
    EXPECT_EQ(heights.at(label, 120, measure), first);
    EXPECT_EQ(laidOut, 1);
    label.setText(longText);
    EXPECT_EQ(heights.at(label, 120, measure), label.heightForWidth(120));
    EXPECT_EQ(laidOut, 2);
    heights.clear();
    heights.at(label, 120, measure);
    EXPECT_EQ(laidOut, 3);
}

// A frame drawn round the label narrows its text.
TEST_F(LabelHeights, AFrameIsMeasuredAgain) {
    OTTextLabel label(longText, OTType::body(), OT::text(), 0);
    const int before = label.heightForWidth(150);
    label.setFrameStyle(QFrame::Box | QFrame::Plain);
    label.setLineWidth(10);
    EXPECT_EQ(label.heightForWidth(150), freshHeight([](QLabel& l) {
                  l.setText(longText);
                  l.setFrameStyle(QFrame::Box | QFrame::Plain);
                  l.setLineWidth(10);
              }, 150));
    EXPECT_NE(label.heightForWidth(150), before);
}

}  // namespace
