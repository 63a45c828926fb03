/*
 * Drives the tray menu's model without a tray or a window: the tests hand it sizes, change counts
 * and a clock, then read back the texts and menu lines it builds. The weekly check is a
 * conversation in two steps. A tick is told the window's state and answers whether to scan now,
 * and the scan's result then comes back and may yield a notice. The model remembers between the
 * two that the scan was its own, so the order of calls matters.
 */
#include "app/shell/MenuBarModel.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::MenuBarAction;
using shell::MenuBarModel;
using namespace std::chrono_literals;

// A clock the test moves by hand.
struct TestClock {
    // Starts 20,000 days after the epoch, so times a week back or hours ahead are ordinary ones.
    platform::TimePoint now = platform::TimePoint{} + 24h * 20000;
    std::function<platform::TimePoint()> function() {
        // The lambda holds this clock's address, so moving now forward reaches a model already
        // built; the clock has to outlive that model and stay where it is.
        return [this] { return now; };
    }
};

std::vector<std::string> titles(const std::vector<shell::MenuBarLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.separator ? "---" : line.title);
    return out;
}

// The result points into the given list, so it is good only while that list lives. A menu made on
// the spot may be searched and read within one expression, but its pointer must not be kept.
const shell::MenuBarLine* find(const std::vector<shell::MenuBarLine>& lines, MenuBarAction action) {
    for (const auto& line : lines) {
        if (!line.separator && line.action == action) return &line;
    }
    return nullptr;
}

TEST(MenuBarModel, WithNothingToFreeTheButtonIsBareAndThereIsNoCleanUp) {
    L::ScopedLanguageForTesting english(false);
    TestClock clock;
    MenuBarModel model(clock.function());
    model.update(0, 0);
    EXPECT_EQ(model.buttonTitle(), "");
    // The whole list is compared, so order and separators count too. With no last check and no
    // saved changes, those two lines are left out rather than shown as zero.
    EXPECT_EQ(titles(model.menu(std::nullopt, true)),
              (std::vector<std::string>{"Nothing to free right now", "---", "Open Ostrel Zoru", "Scan Again", "---",
                                        "Check Every Week", "Hide From Tray", "---", "Quit Ostrel Zoru"}));
}

// Before the window's first scan answers nothing is known: the menu says it
// is still looking, as the window does, never that there is nothing to free.
TEST(MenuBarModel, UntilTheFirstSummaryItSaysItIsStillLooking) {
    const struct {
        bool arabic;
        const char* looking;
        const char* nothing;
    } rows[] = {{false, "Finding what can be freed", "Nothing to free right now"},
                {true, "جارٍ البحث عمّا يمكن إفراغه", "لا شيء لإفراغه الآن"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(row.arabic);
        TestClock clock;
        MenuBarModel model(clock.function());
        EXPECT_FALSE(model.known());
        auto lines = model.menu(std::nullopt, true);
        EXPECT_EQ(L::plain(lines.at(0).title), row.looking);
        EXPECT_EQ(lines.at(0).action, MenuBarAction::none);
        EXPECT_EQ(find(lines, MenuBarAction::cleanUp), nullptr);
        EXPECT_EQ(model.buttonTitle(), "");
        EXPECT_NE(L::plain(model.accessibleLabel()).find(row.looking), std::string::npos) << model.accessibleLabel();
        // Zero is an answer too: this update changes no number, yet it moves the model from
        // looking to nothing to free.
        model.update(0, 0);
        EXPECT_TRUE(model.known());
        EXPECT_EQ(L::plain(model.menu(std::nullopt, true).at(0).title), row.nothing);
    }
}

// The item lives in the tray on this desktop; no line calls it a menu bar.
TEST(MenuBarModel, InArabicTheItemsPlaceIsTheSystemTray) {
    L::ScopedLanguageForTesting arabic(true);
    TestClock clock;
    MenuBarModel model(clock.function());
    const auto lines = model.menu(std::nullopt, true);
    ASSERT_NE(find(lines, MenuBarAction::hide), nullptr);
    EXPECT_EQ(find(lines, MenuBarAction::hide)->title, "أخفِ من علبة النظام");
    for (const auto& line : lines) EXPECT_EQ(line.title.find("شريط القوائم"), std::string::npos) << line.title;
}

TEST(MenuBarModel, TellsTheSizeTheChangesOnlyHereAndWhenItLastChecked) {
    L::ScopedLanguageForTesting english(false);
    TestClock clock;
    MenuBarModel model(clock.function());
    model.update(3'400'000'000, 1234);
    // The expected size comes from the same formatter, so these checks pin the wording around it
    // and not how bytes are written.
    std::string size = Bytes::text(3'400'000'000);
    EXPECT_EQ(model.buttonTitle(), " " + size);
    EXPECT_EQ(model.accessibleLabel(), "Ostrel Zoru: " + size + " safe to free");
    auto lines = model.menu(clock.now - 2h, false);
    // Stops here if the list is short, since the lines below are read by index without a bounds
    // check.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].title, size + " safe to free");
    EXPECT_EQ(lines[0].action, MenuBarAction::none);
    EXPECT_EQ(lines[1].title, "1234 saved changes only on this computer");
    EXPECT_EQ(lines[2].title, "Checked " + L::ago(clock.now - 2h, clock.now));
    ASSERT_TRUE(find(lines, MenuBarAction::cleanUp));
    EXPECT_EQ(find(lines, MenuBarAction::cleanUp)->title, "Clean Up " + size + "…");
    // The tick mark follows the second argument of menu, false for this list and true for the one
    // made next.
    EXPECT_FALSE(find(lines, MenuBarAction::toggleWeekly)->checked);
    EXPECT_TRUE(find(model.menu(std::nullopt, true), MenuBarAction::toggleWeekly)->checked);

    model.update(10, 1);
    EXPECT_EQ(model.menu(std::nullopt, true)[1].title, "1 saved change only on this computer");
}

TEST(MenuBarModel, CountsChangesInArabicWords) {
    L::ScopedLanguageForTesting arabic(true);
    TestClock clock;
    MenuBarModel model(clock.function());
    // Nothing to free but two changes: the count line must still appear. Arabic has a dual form,
    // so two is told by the noun itself, with no digit.
    model.update(0, 2);
    auto lines = model.menu(std::nullopt, true);
    EXPECT_EQ(L::plain(lines[0].title), "لا شيء لإفراغه الآن");
    EXPECT_EQ(L::plain(lines[1].title), "تغييران محفوظان على هذا الحاسوب فقط");
    EXPECT_EQ(L::plain(find(lines, MenuBarAction::quit)->title), "أنهِ Ostrel Zoru");
}

TEST(MenuBarModel, TheWeeklyTickScansOnlyWhenDueAndIdle) {
    TestClock clock;
    struct Row {
        const char* name;
        // Empty means never scanned, which counts as due. A negative value puts the last scan
        // ahead of the clock: now minus -2h is two hours from now, and that is not due.
        std::optional<std::chrono::hours> sinceLastScan;
        bool checksWeekly;
        bool windowExists;
        bool windowBusy;
        bool scans;
    };
    // Seven days exactly is already due. The rows after it each switch one condition the other
    // way, so a failure names the condition that was ignored.
    const Row rows[] = {
        {"never scanned", std::nullopt, true, true, false, true},
        {"six days ago", 24h * 6, true, true, false, false},
        {"seven days ago", 24h * 7, true, true, false, true},
        {"seven days ago, switched off", 24h * 7, false, true, false, false},
        {"seven days ago, a dialog open", 24h * 7, true, true, true, false},
        {"seven days ago, no window", 24h * 7, true, false, false, false},
        {"a scan in the future", -2h, true, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MenuBarModel model(clock.function());
        shell::WeeklyState state;
        state.checksWeekly = row.checksWeekly;
        if (row.sinceLastScan) state.lastScan = clock.now - *row.sinceLastScan;
        state.windowExists = row.windowExists;
        state.windowBusy = row.windowBusy;
        EXPECT_EQ(model.tick(state), row.scans);
        // Only a scan the weekly check started may notify.
        EXPECT_EQ(model.scanned(9'000'000'000).has_value(), row.scans);
    }
}

TEST(MenuBarModel, ABusyWindowIsTriedAgainAtALaterTick) {
    TestClock clock;
    MenuBarModel model(clock.function());
    shell::WeeklyState state;
    // One hour short of seven days. Only the clock moves after this, so the scan's age grows by
    // one tickInterval at a time, and two of them have to make it due.
    state.lastScan = clock.now - 24h * 6 - 23h;
    EXPECT_FALSE(model.tick(state));
    clock.now += MenuBarModel::tickInterval;
    state.windowBusy = true;
    EXPECT_FALSE(model.tick(state));
    clock.now += MenuBarModel::tickInterval;
    state.windowBusy = false;
    // The refused tick must not use up the week: the same last scan still counts as due once the
    // window is idle.
    EXPECT_TRUE(model.tick(state));
}

TEST(MenuBarModel, NotifiesFromFiveBillionBytesOnceForTheWeeklyScan) {
    L::ScopedLanguageForTesting english(false);
    TestClock clock;
    MenuBarModel model(clock.function());
    // Left at its defaults, with no last scan, this state is due at once and stays so, which lets
    // the same state start a second scan below without moving the clock.
    shell::WeeklyState due;

    ASSERT_TRUE(model.tick(due));
    // One byte under the limit gives no notice; exactly 5,000,000,000 further down does.
    EXPECT_FALSE(model.scanned(4'999'999'999));
    // The flag went with that result: a later big scan says nothing.
    EXPECT_FALSE(model.scanned(8'000'000'000));

    // A new tick is needed before the next result can notify, as the first one was spent on the
    // small scan.
    ASSERT_TRUE(model.tick(due));
    auto notice = model.scanned(5'000'000'000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->id, "weekly");
    EXPECT_EQ(notice->title, Bytes::text(5'000'000'000) + " is safe to free");
    EXPECT_EQ(notice->body, "Ostrel Zoru looked again. Nothing you made is lost, and everything goes to the Trash "
                            "first, with Undo.");
}

}  // namespace
