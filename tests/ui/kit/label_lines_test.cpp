/*
 * Checks that labels limited to a number of lines neither cut their glyphs nor show part of a
 * further line. Each label is resized to its own size hint, grabbed as an image and scanned row by
 * row for pixels that differ clearly from the background. The labels have no parent, so the tests
 * delete them.
 */
#include "kit_test_support.h"

#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

using namespace kit_test;

namespace {

using LabelLines = KitTest;

// The rows that hold any ink of the label's text.
int inkRows(QWidget& w) {
    const QImage img = w.grab().toImage();
    // The corner pixel stands for the background, so the text must leave it free.
    const QColor back = img.pixelColor(0, 0);
    int rows = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (!near(img.pixelColor(x, y), back, 40)) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST_F(LabelLines, ALineLimitedLabelIsTallEnoughForArabicGlyphs) {
    struct Row {
        const char* name;
        const char* text;
        int lines;
    };
    for (const Row& r : {Row{"one line", "٢٤٠ بكسل، الطاقة ١", 1}, Row{"two lines", "افتح المجلد في مدير الملفات", 2}}) {
        SCOPED_TRACE(r.name);
        auto* fitted = OTLabel(QString::fromUtf8(r.text), OTType::small(), OT::text(), r.lines);
        fitted->resize(fitted->sizeHint());
        auto* roomy = OTLabel(QString::fromUtf8(r.text), OTType::small(), OT::text(), r.lines);
        // The width stays the same so that the text wraps alike, while three times the height
        // leaves room for every glyph. Fewer inked rows in the fitted label then mean that
        // something was cut; counting rows ignores where the text sits.
        roomy->resize(fitted->sizeHint().width(), fitted->sizeHint().height() * 3);
        EXPECT_EQ(inkRows(*fitted), inkRows(*roomy)) << "the label's own size cuts its glyphs";
        delete fitted;
        delete roomy;
    }
}

// Compares the row with its own first pixel, so a row of one single colour counts as empty,
// whatever that colour is.
bool inkOnRow(QWidget& w, int y) {
    const QImage img = w.grab().toImage();
    const QColor back = img.pixelColor(0, y);
    for (int x = 0; x < img.width(); ++x)
        if (!near(img.pixelColor(x, y), back, 40)) return true;
    return false;
}

TEST_F(LabelLines, TextPastTheLastLineIsCutBelowItNotAboveAndBelow) {
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {"English", "Build products, dependency folders and caches can be made again, so moving them to the Trash is safe."},
        {"Arabic", "نواتج البناء ومجلدات الاعتماديات وذاكرات التخزين المؤقت يمكن صنعها من جديد، لذا فنقلها إلى سلة المهملات آمن."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* label = OTLabel(QString::fromUtf8(r.text), OTType::body(), OT::text(), 2, 180);
        label->resize(label->sizeHint());
        // The qualified call asks QLabel itself for the height of the whole wrapped text, past any
        // override. Without overflow the two checks below would prove nothing.
        ASSERT_GT(label->QLabel::heightForWidth(label->width()), label->height()) << "the text needs more than two lines";
        // Text centred in a label too short for it would spill over both edges and put ink on this
        // row.
        EXPECT_FALSE(inkOnRow(*label, 0)) << "the first line is whole";
        EXPECT_FALSE(inkOnRow(*label, label->height() - 1)) << "nothing of a third line shows";
        delete label;
    }
}

}  // namespace
