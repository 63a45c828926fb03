// Screen columns: the claims of the family's apps turned into the free part
// of a screen, and frames kept inside it.

#include "family/core/Room.h"

#include <gtest/gtest.h>

#include <set>

using family::OTRoom;
using family::Rect;
using json = nlohmann::json;

namespace {

OTRoom::Running running(std::set<std::string> ids) {
    return [ids](const std::string& id) { return ids.count(id) > 0; };
}

struct TakenRow {
    const char* name;
    json values;
    std::optional<std::string> screenID;
    bool isBarScreen;
    std::set<std::string> runningApps;
    OTRoom::Taken expected;
};

TEST(ScreenColumns, ClaimsAddUpPerEdgeAsTheFamilyStoresThem) {
    const std::set<std::string> all{"bar", "lens", "scribe", "zoru"};
    const TakenRow rows[] = {
        {"a left and a right claim", {{"space.lens", {{"width", 200}, {"edge", "left"}}}, {"space.scribe", {{"width", 300}, {"edge", "right"}}}}, std::nullopt, true, all, {200, 300}},
        {"width 2000 is ignored", {{"space.lens", {{"width", 2000}, {"edge", "left"}}}}, std::nullopt, true, all, {0, 0}},
        {"width 1999.5 counts", {{"space.lens", {{"width", 1999.5}, {"edge", "left"}}}}, std::nullopt, true, all, {1999.5, 0}},
        {"zero and negative widths are ignored", {{"space.lens", {{"width", 0}, {"edge", "left"}}}, {"space.scribe", {{"width", -5}, {"edge", "right"}}}}, std::nullopt, true, all, {0, 0}},
        {"an entry stored as JSON text", {{"space.lens", R"({"width": 320, "edge": "left"})"}}, std::nullopt, true, all, {320, 0}},
        {"a width given as text", {{"space.lens", {{"width", "320"}, {"edge", "left"}}}}, std::nullopt, true, all, {320, 0}},
        {"no edge adds nothing", {{"space.lens", {{"width", 320}}}}, std::nullopt, true, all, {0, 0}},
        {"edge top adds nothing", {{"space.lens", {{"width", 320}, {"edge", "top"}}}}, std::nullopt, true, all, {0, 0}},
        {"screen 2 on screen 2", {{"space.lens", {{"width", 100}, {"edge", "left"}, {"screen", 2}}}}, std::string("2"), true, all, {100, 0}},
        {"screen 2 not on screen 1", {{"space.lens", {{"width", 100}, {"edge", "left"}, {"screen", 2}}}}, std::string("1"), true, all, {0, 0}},
        {"screen as text", {{"space.lens", {{"width", 100}, {"edge", "left"}, {"screen", "2"}}}}, std::string("2"), true, all, {100, 0}},
        {"no screen id counts every entry", {{"space.lens", {{"width", 100}, {"edge", "left"}, {"screen", 2}}}}, std::nullopt, true, all, {100, 0}},
        {"an app that does not run", {{"space.lens", {{"width", 100}, {"edge", "left"}}}}, std::nullopt, true, {"bar"}, {0, 0}},
        {"own entry never counts", {{"space.zoru", {{"width", 100}, {"edge", "left"}}}}, std::nullopt, true, all, {0, 0}},
        {"bar with an open column", {{"bar.on", true}, {"bar.width", 60}, {"bar.column", {{"width", 380}}}}, std::nullopt, true, all, {0, 440}},
        {"bar only on its own screen", {{"bar.on", true}, {"bar.width", 60}, {"bar.column", {{"width", 380}}}}, std::nullopt, false, all, {0, 0}},
        {"column open false", {{"bar.on", 1}, {"bar.width", 60}, {"bar.column", {{"width", 380}, {"open", false}}}}, std::nullopt, true, all, {0, 60}},
        {"column open as the text no", {{"bar.on", 1}, {"bar.width", 60}, {"bar.column", {{"width", 380}, {"open", "no"}}}}, std::nullopt, true, all, {0, 60}},
        {"column open as the text true", {{"bar.on", 1}, {"bar.width", 60}, {"bar.column", {{"width", 380}, {"open", "true"}}}}, std::nullopt, true, all, {0, 440}},
        {"column width 0 is closed", {{"bar.on", 1}, {"bar.width", 60}, {"bar.column", {{"width", 0}}}}, std::nullopt, true, all, {0, 60}},
        {"bar.on as text is off", {{"bar.on", "true"}, {"bar.width", 60}}, std::nullopt, true, all, {0, 0}},
        {"bar not running", {{"bar.on", true}, {"bar.width", 60}}, std::nullopt, true, {"lens"}, {0, 0}},
        {"space.bar stands in when bar.on is off", {{"bar.on", false}, {"space.bar", {{"width", 50}, {"edge", "right"}}}}, std::nullopt, true, all, {0, 50}},
        {"space.bar only on the bar's screen", {{"bar.on", false}, {"space.bar", {{"width", 50}, {"edge", "right"}}}}, std::nullopt, false, all, {0, 0}},
        {"space.bar ignored once the bar counted", {{"bar.on", true}, {"bar.width", 60}, {"space.bar", {{"width", 50}, {"edge", "right"}}}}, std::nullopt, true, all, {0, 60}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OTRoom::taken(row.values, std::string("zoru"), row.screenID, row.isBarScreen, running(row.runningApps)),
                  row.expected);
    }
}

TEST(ScreenColumns, TheFreePartIsAlwaysAtLeastHalfTheScreen) {
    const Rect visible{0, 25, 1440, 875};
    EXPECT_EQ(OTRoom::free(visible, {900, 300}), (Rect{720, 25, 720, 875}));
    EXPECT_EQ(OTRoom::free(visible, {200, 300}), (Rect{200, 25, 940, 875}));
    EXPECT_EQ(family::Room::free(visible, {900, 900}), (Rect{900, 25, 0, 875}));
}

TEST(ScreenColumns, FitMovesTheLeastAndShrinksOnlyWhenNeeded) {
    const Rect area{0, 0, 800, 600};
    EXPECT_EQ(OTRoom::fit({-0.5, 0, 400, 300}, area), (Rect{-0.5, 0, 400, 300}));
    EXPECT_EQ(OTRoom::fit({100, 0, 1000, 300}, area, {900, 0}), (Rect{0, 0, 900, 300}));
    EXPECT_EQ(OTRoom::fit({700, 500, 200, 200}, area), (Rect{600, 400, 200, 200}));
    EXPECT_EQ(OTRoom::startFrame(Rect{0, 0, 0, 100}, {301, 201}, area), (Rect{249, 199, 302, 202}));
    EXPECT_EQ(OTRoom::startFrame(Rect{5000, 0, 100, 100}, {300, 200}, area), (Rect{250, 200, 300, 200}));
    EXPECT_TRUE(OTRoom::closeEnough({0, 0, 100, 100}, {0.6, 0.6, 100.6, 100.6}));
    EXPECT_FALSE(OTRoom::closeEnough({0, 0, 100, 100}, {1, 0, 100, 100}));
}

TEST(ScreenColumns, ClampKeepsAPanelOnTheFreeAreaEvenWhenItIsTooBig) {
    // A free area that starts 300 pixels in, beside a claimed left column.
    const Rect free{300, 0, 700, 500};
    struct Row {
        const char* name;
        Rect frame;
        Rect expected;
    } rows[] = {
        {"inside stays", {400, 100, 200, 100}, {400, 100, 200, 100}},
        {"in the left column moves out", {10, 100, 200, 100}, {308, 100, 200, 100}},
        {"past the right edge moves in", {900, 100, 200, 100}, {792, 100, 200, 100}},
        {"too wide is narrowed, never into the column", {300, 100, 900, 100}, {308, 100, 684, 100}},
        {"too tall is shortened", {400, 0, 200, 900}, {400, 8, 200, 484}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto placed = OTRoom::clamp(row.frame, free);
        EXPECT_EQ(placed, row.expected);
        EXPECT_TRUE(free.contains(placed));
    }
}

TEST(ScreenColumns, ThisAppPlacesHorizontallyOnly) {
    EXPECT_EQ(family::Room::place({700, 10, 300, 50}, {0, 0, 800, 600}, 0), (Rect{500, 10, 300, 50}));
    EXPECT_EQ(family::Room::place({50, 10, 1000, 50}, {100, 0, 800, 600}, 900), (Rect{100, 10, 900, 50}));
}

}  // namespace

#include "family/core/ConnectAccount.h"

namespace {

TEST(ConnectAccount, InitialsComeFromTheFirstTwoWords) {
    struct Row {
        std::optional<std::string> name;
        std::string email;
        std::string initials;
    } rows[] = {
        {std::string("north wind"), "n@example.com", "NW"},
        {std::string("kite"), "k@example.com", "KI"},
        {std::nullopt, "blue.river@example.com", "BR"},
        {std::nullopt, "x@example.com", "X"},
        {std::string("red-sky moon"), "r@example.com", "RS"},
        {std::string(""), "@only.domain", "OD"},
        {std::string("élan vital"), "e@example.com", "ÉV"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.initials);
        EXPECT_EQ((family::OTConnectAccount{row.name, row.email}.initials()), row.initials);
    }
    EXPECT_EQ((family::OTConnectAccount{std::string(""), "a@b.c"}.shown()), "a@b.c");
}

}  // namespace
