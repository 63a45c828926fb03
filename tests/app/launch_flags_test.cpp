/*
 * Feeds whole argument lists, program name first, to the launch flag parser and compares the
 * fields it fills in. One table covers the demo, shots and quit switches, the other the picture
 * size. A switch in a wrong form must leave its field as if it had not been given. Rows share
 * nothing, so a new form needs only a new row.
 */
#include "app/shell/LaunchFlags.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    std::vector<std::string> arguments;
    bool demo;
    // The argument right after --shots, as given; empty when the switch is absent or has nothing
    // after it.
    std::optional<std::string> shots;
    bool quit;
};

TEST(LaunchFlags, ReadsEachSwitchOnlyInItsExactForm) {
    // Switches count wherever they stand and apart from each other: --quit is read even when no
    // --shots comes with it.
    const std::vector<Row> rows = {
        {"no switches", {"ostrel-zoru"}, false, std::nullopt, false},
        {"demo anywhere", {"ostrel-zoru", "--light", "--demo"}, true, std::nullopt, false},
        {"demo with a value is not demo", {"ostrel-zoru", "--demo=1"}, false, std::nullopt, false},
        {"single dash is not demo", {"ostrel-zoru", "-demo"}, false, std::nullopt, false},
        {"longer word is not demo", {"ostrel-zoru", "--demos"}, false, std::nullopt, false},
        {"capitals are not demo", {"ostrel-zoru", "--DEMO"}, false, std::nullopt, false},
        {"shots with a folder", {"z", "--demo", "--shots", "/tmp/s", "--quit"}, true, "/tmp/s", true},
        {"shots as the last argument", {"z", "--demo", "--shots"}, true, std::nullopt, false},
        {"first of two shots wins", {"z", "--demo", "--shots", "a", "--shots", "b"}, true, "a", false},
        {"quit without shots", {"z", "--demo", "--quit"}, true, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto flags = shell::LaunchFlags::parse(row.arguments);
        EXPECT_EQ(flags.demo, row.demo);
        EXPECT_EQ(flags.shots, row.shots);
        EXPECT_EQ(flags.quit, row.quit);
    }
}

TEST(LaunchFlags, ReadsThePicturesSizeOnlyAsTwoPlainNumbers) {
    using Size = shell::LaunchFlags::Size;
    // A bad half drops the whole size: "1280x" gives no size, not a width of 1280 with some
    // default height. The digit count is bounded too, so 999999 is refused where 1280 passes.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<Size> size;
    } rows[] = {
        {"no size", {"z", "--demo"}, std::nullopt},
        {"width by height", {"z", "--size", "1280x800"}, Size{1280, 800}},
        {"size as the last argument", {"z", "--size"}, std::nullopt},
        {"capital X", {"z", "--size", "1280X800"}, std::nullopt},
        {"missing height", {"z", "--size", "1280x"}, std::nullopt},
        {"zero width", {"z", "--size", "0x800"}, std::nullopt},
        {"negative height", {"z", "--size", "1280x-800"}, std::nullopt},
        {"signed width", {"z", "--size", "+1280x800"}, std::nullopt},
        {"trailing words", {"z", "--size", "1280x800px"}, std::nullopt},
        {"two x", {"z", "--size", "1280x800x2"}, std::nullopt},
        {"too many digits", {"z", "--size", "999999x800"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shell::LaunchFlags::parse(row.arguments).size, row.size);
    }
}

}  // namespace
