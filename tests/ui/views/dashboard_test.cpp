// The dashboard on its own, over a plain widget standing for the list: what
// stays still while the pointer moves over the treemap, and what a short
// window leaves the list.

#include "ui/views/DashboardView.h"
#include "ui/views/StatView.h"
#include "ui/views/Labels.h"
#include "ui/views/Treemap.h"
#include "tests/ui/window/ReadingFaults.h"

#include "language/L.h"
#include "ui/kit/OTWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

DashboardFigures sample(bool arabic) {
    DashboardFigures s;
    s.free = 9'420'000'000;
    s.tiles = {{"DerivedData", 3'370'000'000, 3'370'000'000}, {"storefront-web", 2'320'000'000, 2'280'000'000},
               {"pathfinder-rs", 2'260'000'000, 2'260'000'000}, {"ml-notebooks", 911'000'000, 911'000'000},
               {"3 smaller projects", 640'000'000, 0}};
    s.heroOf = arabic ? "من ٩٫٥١ غيغابايت في ١٠ مشاريع. الجزء المضيء من كل مربع آمن للإفراغ: مجلدات البناء والذاكرات المؤقتة والنسخ."
                      : "of 9.51 GB in 10 projects. The bright part of each tile is safe to free: build folders, caches and copies.";
    s.heroOfShort = arabic ? "من ٩٫٥١ غيغابايت في ١٠ مشاريع." : "of 9.51 GB in 10 projects.";
    s.heroDetail = arabic ? "يمكنك إفراغ ٩٫٤٢ غيغابايت دون فقدان أي شيء." : "You can free 9.42 GB without losing anything.";
    s.rebuild = 10;
    s.notPushed = 2;
    s.noRemote = 1;
    s.duplicates = 3;
    s.freed = 14'600'000'000;
    s.freedCardHidden = false;
    s.attention = {true, arabic ? "٥ تغييرات محفوظة على هذا الحاسوب فقط" : "5 saved changes exist only on this computer",
                   "storefront-web", arabic ? "احفظ على الإنترنت…" : "Save online…"};
    s.docker = {true, arabic ? "لدى Docker ٢٫٤٧ غيغابايت لا يستخدمها" : "Docker has 2.47 GB it doesn't use",
                arabic ? "صور لا تستخدمها أي حاوية." : "Images no container uses.", arabic ? "امسح…" : "Clear…"};
    return s;
}

struct Case {
    const char* name;
    bool arabic;
    QSize size;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"roomy, English", false, {760, 820}},
    {"smallest, English", false, {520, 666}},
    {"smallest, Arabic", true, {520, 666}},
};

// The app's direction, as the language sets it before any window is made.
struct AppDirection {
    explicit AppDirection(bool rtl) { QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight); }
    ~AppDirection() { QApplication::setLayoutDirection(Qt::LeftToRight); }
};

// The dashboard in the case's language and size, showing the sample, on screen.
struct Shown {
    explicit Shown(const Case& c) : language(c.arabic), direction(c.arabic), dash(places) {
        OT::setLook(&dash, OT::Look::light);
        dash.resize(c.size);
        dash.show(sample(c.arabic), false);
        dash.setVisible(true);
        QApplication::processEvents();
    }
    L::ScopedLanguageForTesting language;
    AppDirection direction;
    QWidget* places = new QWidget;  // the dashboard's from here on
    DashboardView dash;
};

class DashboardTest : public ::testing::TestWithParam<Case> {};

QRect placed(const QWidget* w, const QWidget* in) { return QRect(w->mapTo(in, QPoint(0, 0)), w->size()); }

// What moves when the headline grows: the list under it and the figures.
std::vector<QRect> layoutOf(const DashboardView& dash, const QWidget& places) {
    std::vector<QRect> out{placed(&places, &dash)};
    for (const StatView* stat : dash.statViews()) out.push_back(placed(stat, &dash));
    return out;
}

void pointAt(Treemap* map, std::optional<QPointF> at) {
    if (at) {
        QMouseEvent move(QEvent::MouseMove, *at, map->mapToGlobal(*at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(map, &move);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(map, &leave);
    }
    QApplication::processEvents();
}

TEST_P(DashboardTest, PointingAtTheTreemapMovesNeitherTheFiguresNorTheList) {
    const Case& c = GetParam();
    Shown shown(c);
    DashboardView& dash = shown.dash;
    QWidget* places = shown.places;
    const auto before = layoutOf(dash, *places);
    Treemap* map = dash.treemap();
    ASSERT_GE(map->tiles().size(), 2u);
    pointAt(map, map->tiles()[1].rect.center());
    ASSERT_EQ(map->hovered(), 1);
    EXPECT_EQ(layoutOf(dash, *places), before) << "while over a tile";
    EXPECT_TRUE(testing_support::readingFaults(&dash).isEmpty())
        << testing_support::readingFaults(&dash).join(u"\n"_s).toStdString();
    pointAt(map, std::nullopt);
    EXPECT_EQ(layoutOf(dash, *places), before) << "after leaving the map";
}

// However short the window, the list under the headline keeps room for its
// headings (30), three rows (50 each) and its footer (40), and the headline
// cuts no text.
TEST_P(DashboardTest, TheHeadlineLeavesTheListRoomForAFewRows) {
    const Case& c = GetParam();
    Shown shown(c);
    DashboardView& dash = shown.dash;
    QWidget* places = shown.places;
    EXPECT_GE(places->height(), 30 + 3 * 50 + 40);
    // The figure keeps its full size even here: the headline draws together around it.
    EXPECT_EQ(dash.heroNumber()->font().pixelSize(), 34);
    EXPECT_EQ(dash.heroNumber()->font().weight(), QFont::Bold);
    EXPECT_EQ(dash.statViews().front()->caption()->text().toStdString(),
              c.arabic ? "مجلدات يمكن بناؤها مجددًا" : "Rebuildable folders");
    EXPECT_TRUE(testing_support::readingFaults(&dash).isEmpty())
        << testing_support::readingFaults(&dash).join(u"\n"_s).toStdString();
    // The headline's sentences are there to read whole, shown or in a tooltip.
    for (const std::string& sentence : {sample(c.arabic).heroOf, sample(c.arabic).heroDetail}) {
        const QString whole = QString::fromStdString(sentence);
        bool found = false;
        for (const QLabel* label : testing_support::visibleLabels(&dash))
            found = found || label->text() == whole || label->toolTip().contains(whole);
        EXPECT_TRUE(found) << sentence;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DashboardTest, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
