#pragma once
// The status item in the desktop's tray, as data: what its button and menu
// say, and the weekly check that scans in the background and says when a
// lot could be freed. The Qt side (a QSystemTrayIcon with a QMenu) shows what
// this says and calls back; tests drive it without a tray, on their own
// clock. Everything runs on the GUI thread.

#include "platform/Ids.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

enum class MenuBarAction { none, open, scan, cleanUp, toggleWeekly, hide, quit };

struct MenuBarLine {
    bool separator = false;
    std::string title;
    MenuBarAction action = MenuBarAction::none;  // none: a line of information, disabled
    bool checked = false;
};

// The one weekly notification; a later one replaces it.
struct WeeklyNotice {
    std::string id = "weekly";
    std::string title;
    std::string body;
};

// What the weekly check reads at each tick.
struct WeeklyState {
    bool checksWeekly = true;
    std::optional<platform::TimePoint> lastScan;
    bool windowExists = true;
    bool windowBusy = false;  // a scan or a dialog in progress
};

class MenuBarModel {
public:
    static constexpr std::chrono::seconds tickInterval{3600};
    static constexpr std::int64_t noticeThreshold = 5'000'000'000;

    // `clock` gives the present moment (the system clock in the app).
    explicit MenuBarModel(std::function<platform::TimePoint()> clock);

    // From the main window's summary: bytes safe to free, saved changes
    // only on this computer. Until the first one comes the figures are not
    // known, and the menu says it is still looking rather than "nothing".
    void update(std::int64_t free, std::int64_t onlyHere);
    bool known() const { return known_; }
    std::int64_t free() const { return free_; }

    // The button's text beside the icon: empty with nothing to free, else a
    // space and the size; and what a screen reader says of it.
    std::string buttonTitle() const;
    std::string accessibleLabel() const;
    // The menu, top to bottom, as of now.
    std::vector<MenuBarLine> menu(const std::optional<platform::TimePoint>& lastScan, bool checksWeekly) const;

    // One hourly tick: true when the caller should start a scan now (a week
    // has passed since the last one, or there never was one, and the window
    // is idle). The scan's result then comes to `scanned`.
    bool tick(const WeeklyState& state);
    // After each applied scan, with its bytes safe to free: the notification
    // to post when the weekly check started the scan and enough could go.
    std::optional<WeeklyNotice> scanned(std::int64_t free);

private:
    std::function<platform::TimePoint()> clock_;
    std::int64_t free_ = 0;
    std::int64_t onlyHere_ = 0;
    bool known_ = false;
    bool tellWhenDone_ = false;
};

}  // namespace shell
