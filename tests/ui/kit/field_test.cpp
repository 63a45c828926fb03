/*
 * Checks the text field's fixed height and text position, its placeholder colour, and how its
 * border and fill follow focus and the enabled state. Most checks read pixels from a grabbed
 * image: dark pixels locate the text, the top middle pixel stands for the border and the centre
 * pixel for the fill. Focus needs a shown, active window and a turn of the event loop before it
 * can be read.
 */
#include "kit_test_support.h"

#include "ui/kit/OTField.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Fields = KitTest;

// Where the field puts its caret.
struct OpenField : OTField {
    using OTField::OTField;
    using QLineEdit::cursorRect;
};

TEST_F(Fields, TheFieldIsThirtyTwoHighWithItsTextTenFromTheEdgeAndCentred) {
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "plain");
        OpenField field(u"Name"_s, u"Hello"_s, secure);
        // Asks for a height of 60 so that the check below shows the field holding on to its own
        // 32.
        field.resize(200, 60);
        field.show();
        EXPECT_EQ(field.height(), 32);
        EXPECT_EQ(field.isSecure(), secure);
        EXPECT_EQ(field.textMargins().left(), 10);
        EXPECT_EQ(field.textMargins().right(), 10);
        // The ink of the text, as painted.
        const QImage img = field.grab().toImage();
        // The starting values lie outside the image, so the first dark pixel replaces all three.
        int top = 99, bottom = -1, left = 999;
        // Two columns at each side are left out to skip the side borders. The top and bottom
        // border rows are scanned, so the resting border must be lighter than the limit of 110; a
        // darker one would pull left below 10.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                if (qGray(img.pixel(x, y)) < 110) {
                    top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x);
                }
        // bottom is still -1 if no text was painted, and the positions below would mean nothing.
        ASSERT_GE(bottom, 0);
        EXPECT_NEAR((top + bottom) / 2.0, 16, 2.5) << "centred vertically: " << top << "-" << bottom;
        EXPECT_GE(left, 10);
        EXPECT_LE(left, 14);
    }
}

TEST_F(Fields, APlaceholderShowsInText3) {
    OTField field(u"Folder name"_s);
    EXPECT_EQ(field.placeholderText(), u"Folder name"_s);
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), OT::text3().light);
    OTField none;
    EXPECT_TRUE(none.placeholderText().isEmpty());
}

TEST_F(Fields, FocusTurnsTheBorderAccentAndWiderUntilEditingEnds) {
    QWidget window;
    auto* field = new OTField(u"Name"_s, {}, false, &window);
    auto* other = new OTField({}, {}, false, &window);
    field->setGeometry(0, 0, 200, 32);
    other->setGeometry(0, 40, 200, 32);
    window.show();
    QApplication::setActiveWindow(&window);
    // The other field takes focus first, so that the border read next is surely a resting one,
    // even if showing the window gave focus to the first field.
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QColor rest = at(*field, 100, 0);
    // The wide tolerance of 30 demands a clear difference from the accent; otherwise the focused
    // check below could pass without any change.
    EXPECT_FALSE(near(rest, OT::accent().light, 30)) << "a resting field has no accent border";
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(field->borderWidth(), 1.5);
    EXPECT_COLOR_NEAR(at(*field, 100, 0), OT::accent().light);
    EXPECT_NE(at(*field, 100, 0), rest);
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->borderWidth(), 1);
    EXPECT_EQ(at(*field, 100, 0), rest);
}

TEST_F(Fields, DisablingAFieldDimsItAtOnce) {
    Backdrop back(Qt::black);
    back.resize(200, 32);
    auto* field = new OTField({}, {}, false, &back);
    field->setGeometry(0, 0, 200, 32);
    const QColor sunken = OT::sunken().light;
    EXPECT_COLOR_NEAR(at(back, 100, 16), sunken);
    field->setEnabled(false);
    // Half opacity over black roughly halves each channel: 240 x 128 / 255 is about 120. The clock
    // is not advanced after disabling, so a timed fade would still show the old colour and fail.
    EXPECT_COLOR_NEAR(at(back, 100, 16), over(QColor(sunken.red(), sunken.green(), sunken.blue(), 128), Qt::black));
    field->setEnabled(true);
    EXPECT_COLOR_NEAR(at(back, 100, 16), sunken);
}

}  // namespace
