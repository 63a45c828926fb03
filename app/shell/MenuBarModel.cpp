/*
 * Holds the latest figures for the tray item and makes its words from them on request. `update`
 * stores the figures, and the title, label and menu are built afresh from them at each call, so
 * the caller has to ask again after a change. The weekly check runs beside this: a `tick` that
 * answers true arms a flag, and the next `scanned` uses it up and decides on a notice.
 */
#include "app/shell/MenuBarModel.h"

#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "projects/Bytes.h"

#include <utility>

namespace shell {

namespace {

L::Value appName() { return L::name(std::string(AppConfig::appName)); }

// The counted phrase is made first and then set into the sentence, so each language handles its
// own plural: 1 gives "1 saved change only on this computer", 3 gives "3 saved changes only on
// this computer".
std::string savedOnlyHere(std::int64_t count) {
    // English writes the count without grouping; Arabic says it in words
    // for one and two.
    std::string english = count == 1 ? "1 saved change" : std::to_string(count) + " saved changes";
    std::string counted = L::t(english, L::count(count, "saved change", "saved changes", "تغيير محفوظ واحد",
                                                 "تغييران محفوظان", "تغييرات محفوظة", "تغييرًا محفوظًا"));
    return L::format("{count} only on this computer", "{count} على هذا الحاسوب فقط",
                     {{"count", L::name(counted)}});
}

// The window's words while its first scan has not answered.
std::string looking() { return L::t("Finding what can be freed", "جارٍ البحث عمّا يمكن إفراغه"); }

MenuBarLine info(std::string title) { return MenuBarLine{false, std::move(title), MenuBarAction::none, false}; }
MenuBarLine action(std::string title, MenuBarAction what, bool checked = false) {
    return MenuBarLine{false, std::move(title), what, checked};
}
MenuBarLine separator() { return MenuBarLine{true, {}, MenuBarAction::none, false}; }

}  // namespace

MenuBarModel::MenuBarModel(std::function<platform::TimePoint()> clock) : clock_(std::move(clock)) {}

// `known_` never goes back to false, so the "looking" words appear only before the first call.
void MenuBarModel::update(std::int64_t free, std::int64_t onlyHere) {
    free_ = free;
    onlyHere_ = onlyHere;
    known_ = true;
}

// Also empty before the first `update`, since `free_` starts at 0. The leading space keeps the
// size apart from the icon.
std::string MenuBarModel::buttonTitle() const {
    return free_ < 1 ? std::string() : " " + Bytes::text(free_);
}

std::string MenuBarModel::accessibleLabel() const {
    if (!known_) return L::format("{app}: {looking}", "{app}: {looking}", {{"app", appName()}, {"looking", L::word(looking())}});
    return L::format("{app}: {size} safe to free", "{app}: {size} يمكن إفراغها بأمان",
                     {{"app", appName()}, {"size", L::word(Bytes::text(free_))}});
}

std::vector<MenuBarLine> MenuBarModel::menu(const std::optional<platform::TimePoint>& lastScan,
                                            bool checksWeekly) const {
    std::vector<MenuBarLine> lines;
    L::Value size = L::word(Bytes::text(free_));
    // Tested before the amount, because `free_` is 0 both before the first figures and when
    // nothing can go.
    if (!known_) {
        lines.push_back(info(looking()));
    } else if (free_ < 1) {
        lines.push_back(info(L::t("Nothing to free right now", "لا شيء لإفراغه الآن")));
    } else {
        lines.push_back(info(L::format("{size} safe to free", "{size} يمكن إفراغها بأمان", {{"size", size}})));
    }
    if (onlyHere_ > 0) lines.push_back(info(savedOnlyHere(onlyHere_)));
    if (lastScan) {
        lines.push_back(info(L::format("Checked {when}", "فُحص {when}",
                                       {{"when", L::word(L::ago(*lastScan, clock_()))}})));
    }
    lines.push_back(separator());
    lines.push_back(action(L::format("Open {app}", "افتح {app}", {{"app", appName()}}), MenuBarAction::open));
    lines.push_back(action(L::t("Scan Again", "افحص مجددًا"), MenuBarAction::scan));
    // Needs no test of `known_`: until the first `update` the amount is 0, so the line is left
    // out.
    if (free_ > 0) {
        lines.push_back(action(L::format("Clean Up {size}…", "أفرغ {size}…", {{"size", size}}),
                               MenuBarAction::cleanUp));
    }
    lines.push_back(separator());
    lines.push_back(action(L::t("Check Every Week", "افحص كل أسبوع"), MenuBarAction::toggleWeekly, checksWeekly));
    lines.push_back(action(L::t("Hide From Tray", "أخفِ من علبة النظام"), MenuBarAction::hide));
    lines.push_back(separator());
    lines.push_back(action(L::format("Quit {app}", "أنهِ {app}", {{"app", appName()}}), MenuBarAction::quit));
    return lines;
}

// Each refusal leaves the model as it was, so a check that falls due while the window is busy is
// simply tried again at the next tick. After true the caller must start a scan, because the flag
// stays set until `scanned` is called.
bool MenuBarModel::tick(const WeeklyState& state) {
    if (!state.checksWeekly) return false;
    if (!Preferences::isDue(clock_(), state.lastScan)) return false;
    if (!state.windowExists || state.windowBusy) return false;
    tellWhenDone_ = true;
    return true;
}

// Works from its own `free` and not from `free_`, so it may be called before or after `update`.
// Scans without an armed flag give no notice.
std::optional<WeeklyNotice> MenuBarModel::scanned(std::int64_t free) {
    if (!tellWhenDone_) return std::nullopt;
    // The first applied result after a weekly start uses the flag up,
    // whoever started that scan.
    tellWhenDone_ = false;
    // The flag is already down here, so a small weekly result can't make a later manual scan post
    // the notice. 4,999,999,999 bytes stay silent; 5,000,000,000 are announced.
    if (free < noticeThreshold) return std::nullopt;
    WeeklyNotice notice;
    L::Value size = L::word(Bytes::text(free));
    notice.title = L::format("{size} is safe to free", "{size} يمكن إفراغها بأمان", {{"size", size}});
    notice.body = L::format("{app} looked again. Nothing you made is lost, and everything goes to the Trash first, "
                            "with Undo.",
                            "ألقى {app} نظرة أخرى. لا يضيع شيء مما صنعته، وكل شيء يذهب إلى سلة المهملات أولًا، "
                            "مع إمكانية التراجع.",
                            {{"app", appName()}});
    return notice;
}

}  // namespace shell
