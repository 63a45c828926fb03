/*
 * Checks the palette's colours for light and dark and how the look in force is chosen. A widget's
 * own look comes first, then its nearest ancestor's, then the app's, then the desktop's. The last
 * two are global, so the fixture resets both around each test. Patch paints a role and counts
 * appearance events, which lets a test check that a change is both announced and drawn. Look
 * names, titles and the version line are covered as well.
 */
#include "ui/kit/OT.h"

#include "language/L.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace {

// Paints itself with a palette role and counts appearance events.
class Patch : public QWidget {
public:
    explicit Patch(QWidget* parent = nullptr) : QWidget(parent) { resize(20, 20); }
    int changes = 0;

protected:
    // Counts the event and then passes it on, so the normal QWidget handling still runs.
    bool event(QEvent* e) override {
        if (OT::isAppearanceChange(e)) ++changes;
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at each paint and never stored, so the picture follows whatever
        // look the widget has at that moment.
        p.fillRect(rect(), OT::panel().in(this));
    }
};

// Each test starts from a light desktop and no app look.
class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        // Forces a light desktop, so that applying the system look gives light whatever the
        // machine running the tests is set to.
        OT::setSystemDarkForTesting(false);
        OT::apply(OT::Look::system);
    }
    void TearDown() override {
        OT::apply(OT::Look::system);
        // Passing nullopt gives up the forced value instead of forcing light, so no setting is
        // left behind for later tests in the same process.
        OT::setSystemDarkForTesting(std::nullopt);
    }
};

TEST_F(Palette, RgbTakesTheBytesAndPassesTheAlphaThrough) {
    // The bytes are read from the high end as red, green and blue: 0x4F is 79, 0x5B is 91 and 0xFF
    // is 255.
    const QColor c = OT::rgb(0x4F5BFF);
    EXPECT_EQ(c.red(), 79);
    EXPECT_EQ(c.green(), 91);
    EXPECT_EQ(c.blue(), 255);
    EXPECT_DOUBLE_EQ(c.alphaF(), 1.0);
    // The tolerance is tighter than an eight-bit alpha could meet: 0.045 x 255 rounds to 11, and
    // 11 / 255 is 0.0431.
    EXPECT_NEAR(OT::rgb(0x111318, 0.045).alphaF(), 0.045, 1e-4);
}

TEST_F(Palette, AColourResolvesByTheLookOfTheWidgetItIsDrawnIn) {
    QWidget parent;
    QWidget child(&parent);
    EXPECT_EQ(OT::accent().in(&child), QColor(0x4F, 0x5B, 0xFF));
    OT::setLook(&parent, OT::Look::dark);
    EXPECT_EQ(OT::accent().in(&child), QColor(0x55, 0x60, 0xF5)) << "a child follows its ancestor's look";
    OT::setLook(&child, OT::Look::light);
    EXPECT_EQ(OT::accent().in(&child), QColor(0x4F, 0x5B, 0xFF)) << "the nearest look wins";
    // Both widget looks must be cleared before the app's look can be seen, because either one
    // would win over it.
    OT::setLook(&child, std::nullopt);
    OT::setLook(&parent, std::nullopt);
    OT::apply(OT::Look::dark);
    EXPECT_EQ(OT::accent().in(&child), QColor(0x55, 0x60, 0xF5)) << "then the app's look";
    OT::apply(OT::Look::system);
    OT::setSystemDarkForTesting(true);
    EXPECT_EQ(OT::accent().in(&child), QColor(0x55, 0x60, 0xF5)) << "then the desktop's";
}

TEST_F(Palette, AnAliasIsTheVeryColourItNames) {
    struct Row {
        const char* name;
        // These are references so that each row binds to the role itself; a copy would have its
        // own address and fail the comparison below.
        const OT::Pair& alias;
        const OT::Pair& of;
    };
    const Row rows[] = {
        {"cyan", OT::cyan(), OT::accent()},         {"purple", OT::purple(), OT::accent()},
        {"onCyan", OT::onCyan(), OT::onAccent()},   {"cyanText", OT::cyanText(), OT::accentText()},
        {"purpleText", OT::purpleText(), OT::accentText()}, {"surface", OT::surface(), OT::panel()},
        {"panel2", OT::panel2(), OT::raised()},     {"glassTint", OT::glassTint(), OT::raised()},
        {"selection", OT::selection(), OT::accentSoft()}, {"glassRim", OT::glassRim(), OT::line2()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Addresses are compared, not values: two separate pairs with equal colours would pass a
        // value check and could drift apart later.
        EXPECT_EQ(&row.alias, &row.of);
    }
}

// The kit's table of roles: the primitives a role names may change, what it
// draws may not.
TEST_F(Palette, EveryRoleDrawsItsLightAndDarkValue) {
    struct Row {
        const char* name;
        const OT::Pair& role;
        // Alpha has its own column because several roles are one ink at different strengths. In
        // light, line, line2, fill and hover are all 0x111318, at 0.08, 0.14, 0.045 and 0.06.
        std::uint32_t light;
        double lightAlpha;
        std::uint32_t dark;
        double darkAlpha;
    };
    const Row rows[] = {
        {"accent", OT::accent(), 0x4F5BFF, 1, 0x5560F5, 1},
        {"accentHover", OT::accentHover(), 0x3F4BF0, 1, 0x6B76FF, 1},
        {"accentSoft", OT::accentSoft(), 0x4F5BFF, 0.10, 0x5560F5, 0.18},
        {"accentText", OT::accentText(), 0x3D49E6, 1, 0x8A93FF, 1},
        {"onAccent", OT::onAccent(), 0xFFFFFF, 1, 0xFFFFFF, 1},
        {"deep", OT::deep(), 0x3D49E6, 1, 0x4A56F0, 1},
        {"background", OT::background(), 0xF4F5F7, 1, 0x0E0F12, 1},
        {"panel", OT::panel(), 0xFFFFFF, 1, 0x15171B, 1},
        {"raised", OT::raised(), 0xFFFFFF, 1, 0x1B1D22, 1},
        {"sunken", OT::sunken(), 0xEEF0F3, 1, 0x111216, 1},
        {"line", OT::line(), 0x111318, 0.08, 0xFFFFFF, 0.07},
        {"line2", OT::line2(), 0x111318, 0.14, 0xFFFFFF, 0.12},
        {"fill", OT::fill(), 0x111318, 0.045, 0xFFFFFF, 0.05},
        {"hover", OT::hover(), 0x111318, 0.06, 0xFFFFFF, 0.07},
        {"press", OT::press(), 0x111318, 0.09, 0xFFFFFF, 0.10},
        {"text", OT::text(), 0x14161B, 1, 0xEDEEF1, 1},
        {"text2", OT::text2(), 0x5A5F6B, 1, 0xA2A6B0, 1},
        {"text3", OT::text3(), 0x80858F, 1, 0x6C707A, 1},
        {"ok", OT::ok(), 0x17A06A, 1, 0x35C08A, 1},
        {"warn", OT::warn(), 0xC98A12, 1, 0xE3A93B, 1},
        {"danger", OT::danger(), 0xE0464F, 1, 0xF0626A, 1},
        {"record", OT::record(), 0xFF3B30, 1, 0xFF3B30, 1},
        {"okText", OT::okText(), 0x0F7A50, 1, 0x35C08A, 1},
        {"warnText", OT::warnText(), 0x96650A, 1, 0xE3A93B, 1},
        {"dangerText", OT::dangerText(), 0xC8323C, 1, 0xF0626A, 1},
        {"glassSheen", OT::glassSheen(), 0x000000, 0, 0x000000, 0},
        {"shadow", OT::shadow(), 0x111318, 0.16, 0x000000, 0.55},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected value is built by the same rgb function, so both sides round alpha alike
        // and exact equality can be asked for.
        EXPECT_EQ(row.role.light, OT::rgb(row.light, row.lightAlpha));
        EXPECT_EQ(row.role.dark, OT::rgb(row.dark, row.darkAlpha));
    }
}

TEST_F(Palette, SomeColoursAreTheSameInBothLooks) {
    EXPECT_EQ(OT::onAccent().light, OT::onAccent().dark);
    EXPECT_EQ(OT::record().light, OT::record().dark);
    EXPECT_EQ(OT::record().light, QColor(0xFF, 0x3B, 0x30));
    // Zero alpha in both looks means that filling with this role leaves no mark.
    EXPECT_EQ(OT::glassSheen().light.alpha(), 0);
    EXPECT_EQ(OT::glassSheen().dark.alpha(), 0);
    EXPECT_NEAR(OT::fill().light.alphaF(), 0.045, 1e-3);
    EXPECT_NEAR(OT::fill().dark.alphaF(), 0.05, 1e-3);
}

TEST_F(Palette, ALookIsReadFromItsExactRawValueOnly) {
    EXPECT_EQ(OT::lookFrom("dark"), OT::Look::dark);
    // Matching is by exact case, and an unknown or empty name gives nullopt, not a default, so the
    // choice of a fallback rests with the caller.
    EXPECT_EQ(OT::lookFrom("Dark"), std::nullopt);
    EXPECT_EQ(OT::lookFrom(""), std::nullopt);
    // Each look must survive being written by rawValue and read back by lookFrom, so one listed in
    // allLooks without a matching name fails here.
    for (OT::Look look : OT::allLooks()) {
        EXPECT_EQ(OT::lookFrom(OT::rawValue(look).toStdString()), look);
    }
}

TEST_F(Palette, LookTitlesComeInBothLanguages) {
    {
        // The block ends the English setting before the Arabic one begins, so the two never
        // overlap.
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(OT::title(OT::Look::system), u"Same as the system"_s);
        EXPECT_EQ(OT::title(OT::Look::dark), u"Dark"_s);
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(OT::title(OT::Look::light), u"فاتح"_s);
    EXPECT_EQ(OT::title(OT::Look::dark), u"داكن"_s);
}

TEST_F(Palette, ApplyingSystemFollowsTheDesktopAgain) {
    OT::apply(OT::Look::dark);
    EXPECT_TRUE(OT::isDark());
    OT::apply(OT::Look::system);
    EXPECT_FALSE(OT::isDark());
    // The system look is not settled once when applied; a desktop change made afterwards is still
    // followed.
    OT::setSystemDarkForTesting(true);
    EXPECT_TRUE(OT::isDark());
}

TEST_F(Palette, AnObserverIsCalledOncePerChangeAndNeverAtRegistration) {
    int calls = 0;
    // What counts is a switch between light and dark, not a call to a setter: five settings are
    // made before invalidate, but only two of them change the result. The observation is kept so
    // that invalidate can end it.
    auto observation = OT::onAppearanceChange([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    OT::apply(OT::Look::light);  // already light: no change
    EXPECT_EQ(calls, 0);
    OT::apply(OT::Look::dark);
    EXPECT_EQ(calls, 1);
    OT::setSystemDarkForTesting(true);  // the app's look still decides
    EXPECT_EQ(calls, 1);
    OT::apply(OT::Look::system);  // desktop is dark now: still dark
    EXPECT_EQ(calls, 1);
    OT::setSystemDarkForTesting(false);
    EXPECT_EQ(calls, 2);
    observation.invalidate();
    OT::apply(OT::Look::dark);
    EXPECT_EQ(calls, 2);
}

TEST_F(Palette, ALookChangeRepaintsEveryWidgetInItsNewColours) {
    Patch patch;
    EXPECT_EQ(patch.grab().toImage().pixelColor(10, 10), QColor(0xFF, 0xFF, 0xFF));
    OT::apply(OT::Look::dark);
    // For an app-wide change at least one event is asked for, while a widget's own look below must
    // send exactly one.
    EXPECT_GE(patch.changes, 1);
    EXPECT_EQ(patch.grab().toImage().pixelColor(10, 10), QColor(0x15, 0x17, 0x1B));
    const int before = patch.changes;
    // Made after the app-wide change and unrelated to patch, so its count starts at 0 and only a
    // stray event from setLook could raise it.
    Patch other;
    OT::setLook(&patch, OT::Look::light);
    EXPECT_EQ(patch.changes, before + 1) << "a widget's own look tells it too";
    EXPECT_EQ(other.changes, 0) << "and no one else";
    EXPECT_EQ(patch.grab().toImage().pixelColor(10, 10), QColor(0xFF, 0xFF, 0xFF));
}

TEST_F(Palette, DarkRunsItsBodyUnderTheDarkLook) {
    QColor seen;
    // now() takes no widget, so it answers from the look in force at the moment of the call; that
    // is why the colour is captured inside the body.
    OT::dark([&] { seen = OT::text().now(); });
    EXPECT_EQ(seen, QColor(0xED, 0xEE, 0xF1));
    EXPECT_EQ(OT::text().now(), QColor(0x14, 0x16, 0x1B)) << "and only its body";
    EXPECT_EQ(OT::gradient().size(), 2u);
    EXPECT_EQ(OT::gradient()[0], QColor(0x4F, 0x5B, 0xFF));
}

TEST_F(Palette, ArtPairsAreTheFourSurfacesInOrder) {
    const auto& art = OT::art();
    ASSERT_EQ(art.size(), 4u);
    // Each entry points at a role instead of holding a copy, so these checks compare addresses
    // too.
    EXPECT_EQ(art[0].back, &OT::panel2());
    EXPECT_EQ(art[1].back, &OT::accentSoft());
    EXPECT_EQ(art[2].front, &OT::sunken());
    EXPECT_EQ(art[3].back, &OT::hover());
}

TEST_F(Palette, VersionLine) {
    L::ScopedLanguageForTesting english(false);
    struct Row {
        const char* name;
        QString version, build, line;
    };
    // The build appears in brackets only when there is one and it differs from the version. A dash
    // in place of the version does not hide the build.
    const Row rows[] = {
        {"with a build", u"1.4"_s, u"212"_s, u"Version 1.4 (212)"_s},
        {"build equal to version", u"1.4"_s, u"1.4"_s, u"Version 1.4"_s},
        {"no build", u"1.4"_s, QString(), u"Version 1.4"_s},
        {"no version", u"\u2013"_s, u"7"_s, u"Version \u2013 (7)"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OT::appVersionLine(row.version, row.build), row.line);
    }
    // The application version belongs to the whole process, so it is saved and put back after the
    // empty case, which must read as a dash.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(OT::appVersion(), u"\u2013"_s);
    QCoreApplication::setApplicationVersion(saved);
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(OT::appVersionLine(u"1.4"_s, QString()), u"الإصدار 1.4"_s) << "a version keeps its digits";
}

}  // namespace
