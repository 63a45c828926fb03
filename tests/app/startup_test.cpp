/*
 * Checks the launch sequence and the quit rules by recording what gets called. The fakes append
 * short words to one shared log, so comparing that vector with the expected one catches a missing,
 * extra or swapped call at once. In the startup tests the log belongs to RecordingSteps, while the
 * services and the menu bar item only refer to it. The steps object is therefore declared first
 * and destroyed last.
 */
#include "app/shell/Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Writes its arguments into the log entry, so a test sees the numbers that reached the item as
// well as the call. It keeps a reference to the log and must not outlive it.
class RecordingItem final : public shell::MenuBarItem {
public:
    explicit RecordingItem(Log& log) : log_(log) {}
    void update(std::int64_t safe, int onlyHere) override {
        log_.push_back("item.update " + std::to_string(safe) + " " + std::to_string(onlyHere));
    }
    void scanned(std::int64_t size) override { log_.push_back("item.scanned " + std::to_string(size)); }
    void startWeeklyCheck() override { log_.push_back("item.weekly"); }
    bool isShown() const override { return true; }

private:
    Log& log_;
};

class RecordingSteps final : public shell::StartupSteps {
public:
    Log log;
    bool demo = false;
    // Answered by currentClutterSize without a log entry, so reading it never disturbs an expected
    // sequence. Empty means there is no window left to ask.
    std::optional<std::int64_t> clutter = 42;
    std::function<void(std::int64_t, int)> onSummary;
    std::function<void()> onScanned;

    void registerFonts() override { log.push_back("fonts"); }
    void applyAppearance() override { log.push_back("appearance"); }
    void installLinkHandler() override { log.push_back("links"); }
    void buildMenu() override { log.push_back("menu"); }
    void makeAndShowMainWindow() override { log.push_back("window"); }
    void activate() override { log.push_back("activate"); }
    // Keeps the hook so a test can fire it later in place of the window. In a run without a menu
    // bar item the hooks stay unset, and calling an empty std::function throws.
    void setOnSummary(std::function<void(std::int64_t, int)> hook) override {
        log.push_back("hook.summary");
        onSummary = std::move(hook);
    }
    void setOnScanned(std::function<void()> hook) override {
        log.push_back("hook.scanned");
        onScanned = std::move(hook);
    }
    std::optional<std::int64_t> currentClutterSize() override { return clutter; }
    bool runDemoIfAsked() override {
        log.push_back("demo?");
        if (demo) log.push_back("scan");  // demo mode starts its own one scan
        return demo;
    }
    void startScan() override { log.push_back("scan"); }
    void offerRestoreIfNew() override { log.push_back("restore"); }
};

// The lambdas capture the log by reference, so the returned services must not be used after the
// log is gone.
shell::ShellServices recordingServices(Log& log) {
    shell::ShellServices services;
    services.makeMenuBarItem = [&log] {
        log.push_back("item.make");
        return std::make_shared<RecordingItem>(log);
    };
    services.startSignOn = [&log] { log.push_back("signOn"); };
    services.startSync = [&log] { log.push_back("sync"); };
    services.startUpdates = [&log] { log.push_back("updates"); };
    // Only the state is recorded; the two auto parameters accept the other arguments and drop
    // them.
    services.reportToBar = [&log](shell::BarState state, auto, auto) {
        log.push_back(state == shell::BarState::idle ? "bar.idle" : "bar.other");
    };
    return services;
}

TEST(Startup, NormalRunStartsEverythingInOrderWithTheScanBeforeTheServices) {
    RecordingSteps steps;
    auto services = recordingServices(steps.log);
    auto started = shell::Startup::run(shell::LaunchFlags::parse({"z"}), steps, services);
    EXPECT_EQ(steps.log, (Log{"fonts", "appearance", "links", "menu", "window", "activate", "item.make",
                              "hook.summary", "hook.scanned", "item.weekly", "demo?", "scan", "signOn",
                              "sync", "restore", "updates"}));
    EXPECT_NE(started.menuBar, nullptr);
}

// All the services are supplied here, so their absence from the log comes from the demo run
// itself. The flag is passed as well as steps.demo because the item is decided before "demo?" is
// asked. The single "scan" is the one from runDemoIfAsked; a startScan call on top would add a
// second.
TEST(Startup, DemoRunHasNoItemSignOnSyncRestoreOrUpdatesAndOneScan) {
    RecordingSteps steps;
    steps.demo = true;
    auto services = recordingServices(steps.log);
    auto started = shell::Startup::run(shell::LaunchFlags::parse({"z", "--demo"}), steps, services);
    EXPECT_EQ(steps.log, (Log{"fonts", "appearance", "links", "menu", "window", "activate", "demo?", "scan"}));
    EXPECT_EQ(started.menuBar, nullptr);
}

TEST(Startup, ServicesNotInThisBuildAreLeftOutAndTheAppStillComesUp) {
    RecordingSteps steps;
    // Nothing is set in these services. Without an item there are no hooks and no weekly check,
    // but "restore" still appears because it is a step, not a service.
    shell::ShellServices none;
    auto started = shell::Startup::run(shell::LaunchFlags::parse({"z"}), steps, none);
    EXPECT_EQ(steps.log, (Log{"fonts", "appearance", "links", "menu", "window", "activate", "demo?", "scan",
                              "restore"}));
    EXPECT_EQ(started.menuBar, nullptr);
}

TEST(Startup, TheWindowHooksFeedTheItemAndHoldItWeakly) {
    RecordingSteps steps;
    auto services = recordingServices(steps.log);
    auto started = shell::Startup::run(shell::LaunchFlags::parse({"z"}), steps, services);
    steps.log.clear();

    steps.onSummary(1000, 3);
    steps.onScanned();
    steps.clutter.reset();  // the window is gone
    // The hook asks for the size each time it fires: the first call passed on 42, and this one
    // finds no value and reports 0.
    steps.onScanned();
    EXPECT_EQ(steps.log, (Log{"item.update 1000 3", "item.scanned 42", "item.scanned 0"}));

    steps.log.clear();
    // Drops the only owning pointer the test has. Had a hook kept a shared one, the item would
    // live on and the calls below would still write to the log.
    started.menuBar.reset();
    steps.onSummary(1, 1);
    steps.onScanned();
    EXPECT_TRUE(steps.log.empty());
}

TEST(QuitPolicy, QuitsAfterTheLastWindowUnlessTheItemIsKept) {
    struct Row { bool itemShown, switchedOn, quits; };
    // All four combinations: the app stays open only when the item is both shown and switched on.
    for (auto row : {Row{false, false, true}, Row{false, true, true}, Row{true, false, true}, Row{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "item shown " << row.itemShown << " switched on " << row.switchedOn);
        EXPECT_EQ(shell::quitsAfterLastWindowClosed(row.itemShown, row.switchedOn), row.quits);
    }
}

TEST(QuitPolicy, TheMenuBarAppHearsIdleOnceWhateverPathQuits) {
    Log log;
    auto services = recordingServices(log);
    shell::Shutdown shutdown(services);
    shutdown.willTerminate();
    // A repeated call must add nothing, or the log would hold "bar.idle" twice.
    shutdown.willTerminate();
    EXPECT_EQ(log, (Log{"bar.idle"}));
}

}  // namespace
