/*
 * Checks the sizing arithmetic of dialogs and the orb's lower bound against worked numbers. The
 * rules are called without an object, so no case depends on another.
 */
#include "ui/dialogs/rules/DialogRules.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogRules, CardWidthIsTheAskedWidthPlus60Within600And720) {
    struct Row { double asked, card; };
    // 560 + 60 gives 620; 400 + 60 is raised to 600, and 700 + 60 is cut to 720.
    for (auto row : {Row{620, 680}, Row{560, 620}, Row{540, 600}, Row{400, 600}, Row{660, 720}, Row{700, 720},
                     Row{600, 660}}) {
        SCOPED_TRACE(row.asked);
        EXPECT_EQ(DialogRules::cardWidth(row.asked), row.card);
    }
    EXPECT_EQ(DialogRules::cardWidth(), 680);
}

TEST(DialogRules, ColumnCapFollowsTheScreenAndTheFooter) {
    struct Row { const char* name; std::optional<double> screen, footer; double cap; };
    // Seventy percent of 1000 is 700, less 80 with the footer of 32 or 36 without one. For 1001,
    // 700.7 becomes 700 before the 36 comes off.
    const Row rows[] = {
        {"footer 32 on 1000", 1000, 32, 620},
        {"no footer on 1000", 1000, std::nullopt, 664},
        {"short screen never below 120", 200, 32, 120},
        {"short screen without footer", 200, std::nullopt, 120},
        {"no screen counts as 900", std::nullopt, std::nullopt, 594},
        {"odd height rounds down first", 1001, std::nullopt, 664},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DialogRules::columnCap(row.screen, row.footer), row.cap);
    }
}

TEST(DialogRules, TallestCardIsSeventyPercentOfTheScreenRoundedDown) {
    // 1117 gives 781.9, cut to 781.
    EXPECT_EQ(DialogRules::tallest(1117), 781);
    EXPECT_EQ(DialogRules::tallest(std::nullopt), 630);
}

TEST(DialogRules, OrbNeverShowsLessThanItsStart) {
    EXPECT_EQ(DialogRules::orbValue(0.4, 0.1), 0.4);
    EXPECT_EQ(DialogRules::orbValue(0.4, 0.9), 0.9);
}

}  // namespace
