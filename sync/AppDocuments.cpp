/*
 * Translates between the app's local state and its synced documents. `read` compares the app with
 * the last mirror of a document and stamps just what changed; `apply` takes a synced body into the
 * app and makes it the new mirror. Because stamps depend on that comparison, `loadMirrors` has to
 * run before the first `read`, or unchanged values would be stamped as new. The path helpers
 * decide which synced locations are accepted on this computer and where a git project may be
 * cloned back.
 */
#include "sync/AppDocuments.h"

#include "language/L.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Places.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

namespace files = platform::files;

namespace ZoruSync {

namespace {

// `apply` ignores names outside this list and `loadMirrors` loads only these, so a new document
// needs an entry here besides its branches in `read` and `apply`.
const std::vector<std::string> documentNames = {"preferences", "extraFolders", "history", "bytesFreed",
                                                "gitProjects"};

// Built-in defaults of the two switches: an entry that still holds one and
// was never synced loses to any real choice made elsewhere.
const std::map<std::string, SyncJSON>& defaultValues() {
    // The other preferences have no entry, so their first value is stamped with the current time.
    static const std::map<std::string, SyncJSON> values = {{"menuBar", true}, {"checkWeekly", true}};
    return values;
}

// VaultDate counts seconds from 2001-01-01 UTC: the 11323 days from 1970 to then, times 86400,
// make 978307200.
constexpr VaultDate unknownStamp{-978307200.0};  // 1970-01-01 00:00:00 UTC

// Midnight UTC of a "yyyy-MM-dd" day; nothing when it is not one.
std::optional<VaultDate> dayStamp(const std::string& day) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    // The trailing `%c` catches leftovers: "2024-1-1xx" has ten characters but yields four
    // conversions instead of three and is refused.
    if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    // Refuses days the calendar lacks, such as "2023-02-30".
    if (!date.ok()) return std::nullopt;
    const auto days = std::chrono::sys_days{date}.time_since_epoch().count();
    // "2001-01-02" is day 11324 since 1970, which gives 86400 on the VaultDate scale.
    return VaultDate{static_cast<double>(days) * 86400.0 - 978307200.0};
}

std::optional<std::string> stringMember(const SyncJSON::Object& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() ? std::nullopt : found->second.string();
}

// What the other computers freed: every counter but this computer's.
std::int64_t othersTotal(SyncBody::Counters counters, const std::string& device) {
    // The map was passed by value, so the caller's counters keep this device's entry.
    counters.erase(device);
    return SyncBody::counters(std::move(counters)).total();  // saturates
}

bool isInside(const std::string& path, const std::string& folder) {
    // The slash in the prefix keeps "/a/bc" from counting as inside "/a/b". The root needs its own
    // case because "//" would match no ordinary path. A folder is not inside itself.
    return folder == "/" ? path.size() > 1 : path.size() > folder.size() && path.starts_with(folder + "/");
}

// The path with its links resolved as far as it exists, the rest appended as
// written: a folder not made yet lies where its nearest existing parent really is.
std::string throughLinks(const std::string& path) {
    // Climbs until something exists, collecting the names it passes. If "/h/x" links to "/d" and
    // "new" does not exist in it, "/h/x/new/sub" splits into "/h/x" and "/new/sub" and gives
    // "/d/new/sub".
    std::string head = path, rest;
    while (head != "/" && !head.empty() && !files::exists(head)) {
        rest = "/" + files::lastComponent(head) + rest;
        head = files::parent(head);
    }
    return files::standardize(files::resolved(head) + rest);
}

}  // namespace

const SyncWhitelist& whitelist() {
    using Kind = SyncBody::Kind;
    using Names = std::vector<std::string>;
    // Built once, on the first call. The member names must match those the read functions write,
    // and the 60 for history is the same limit that `readHistory` and `applyHistory` use.
    static const SyncWhitelist list{
        space,
        {{"preferences", SyncRule(Kind::settings, Names{"menuBar", "checkWeekly", "appearance", "lastDestination"})},
         {"extraFolders", SyncRule(Kind::list, Names{"path"})},
         {"history", SyncRule(Kind::appendOnly, Names{"day", "safeToFree"}, 60)},
         {"bytesFreed", SyncRule(Kind::counters, std::nullopt)},
         {"gitProjects", SyncRule(Kind::list, Names{"name", "repo", "path"})}}};
    return list;
}

std::vector<GitProject> projects(const SyncBody::List& items) {
    std::vector<GitProject> out;
    for (const auto& [key, item] : items) {
        // Tombstones and entries without a name or path are left out, so callers get only projects
        // they can show and place.
        if (item.deleted || !item.value) continue;
        auto object = item.value->object();
        if (!object) continue;
        auto name = stringMember(*object, "name");
        auto path = stringMember(*object, "path");
        if (!name || !path) continue;
        // `readProjects` files a project under its repo, so the key can stand in when the member
        // is missing.
        out.push_back({stringMember(*object, "repo").value_or(key), *name, *path});
    }
    // Being stable, the sort leaves projects of the same name in key order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

std::optional<GitProject> gitProject(const std::string& folder, const std::string& home) {
    auto text = files::readFile(files::join(folder, ".ostrel/state.json"));
    if (!text) return std::nullopt;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    // A parse failure gives a discarded value, which is not an object either, so this one test
    // covers both bad syntax and other JSON types.
    if (!json.is_object()) return std::nullopt;
    auto repo = json.find("project");
    auto name = json.find("name");
    if (repo == json.end() || name == json.end() || !repo->is_string() || !name->is_string()) return std::nullopt;
    // The path is stored relative to home, so that it can be expanded against a different home on
    // another computer.
    return GitProject{repo->get<std::string>(), name->get<std::string>(), SyncPaths::relative(folder, home)};
}

namespace {

platform::Error outsideHome(const std::string& synced) {
    return platform::fail(L::format("{path} isn't inside your home folder, so choose where it should go.",
                                    "{path} ليس داخل مجلد المنزل، لذا اختر أين يوضع.", {{"path", L::name(synced)}}));
}

}  // namespace

// Gives the expanded path as written, not the one its links resolve to. Home itself is refused,
// because `isInside` is strict.
platform::Result<std::string> folderInHome(const std::string& synced, const std::string& home) {
    const std::string folder = files::standardize(SyncPaths::expand(synced, home));
    // Inside by its name and where its links lead: a link in home to "/"
    // (Wine's drive z:) must not make the rest of the disk a place of home.
    if (isInside(folder, files::standardize(home)) && isInside(throughLinks(folder), files::resolved(home))) return folder;
    return outsideHome(synced);
}

std::vector<std::string> cloneArguments(const GitProject& project, const std::string& folder) {
    // The "--" ends git's options, so a repo text beginning with "-" is read as the repository and
    // not as a switch.
    return {"clone", "--", project.repo, folder};
}

namespace {

// Whether `folder` (inside `home`) is a place whose contents may run without
// being opened: a hidden folder or anything in one (~/.local/bin,
// ~/.config/autostart, ~/.bashrc.d), ~/bin (on the login shell's PATH), a
// folder on PATH (~/go/bin) or in one, or the data and config homes wherever
// they are set.
bool runsOrHides(const std::string& folder, const std::string& home) {
    // Needs `folder` to lie inside `home`, which `folderInHome` has established for the caller:
    // the cut drops the home and one slash by length alone. With home "/h/u", the folder
    // "/h/u/src/x" leaves "src/x".
    const std::string relative = folder.substr(home.size() + 1);
    std::size_t start = 0;
    while (start <= relative.size()) {
        // For the last part `find` gives npos, which `min` turns into the size; `start` then
        // becomes size + 1 and ends the loop.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, end - start);
        if (part.starts_with(".")) return true;
        // Only a "bin" directly in home counts here, while a leading dot counts at any depth:
        // "src/bin" passes this loop and "src/.x/y" does not.
        if (start == 0 && part == "bin") return true;
        start = end + 1;
    }
    std::vector<std::string> places = {files::standardize(platform::places::configHome()),
                                       files::standardize(platform::places::dataHome())};
    // Program folders are listed both as written and with links resolved, because the folder to
    // judge may arrive in either form.
    for (const std::string& programs : platform::environment().programFolders) {
        places.push_back(files::standardize(programs));
        places.push_back(throughLinks(programs));
    }
    for (const std::string& place : places) {
        // The equality test is needed because `isInside` does not count the place itself.
        if (folder == place || isInside(folder, place)) return true;
    }
    return false;
}

}  // namespace

// Has three outcomes: an error when the place is refused, an empty optional when something already
// exists there, and the path when a clone can go ahead.
platform::Result<std::optional<std::string>> bringBackFolder(const GitProject& project, const std::string& home) {
    auto folder = folderInHome(project.path, home);
    if (!folder) return folder.error();
    // A clone puts programs in the folder: never where they would run at the
    // next login. The place is judged as written and where its links lead.
    const std::string realHome = files::standardize(files::resolved(home));
    // The resolved folder is paired with the resolved home, since `runsOrHides` cuts the home off
    // by its length and mixed forms would cut at the wrong place.
    const std::string real = throughLinks(*folder);
    if (runsOrHides(*folder, files::standardize(home)) || runsOrHides(real, realHome))
        return platform::fail(L::format(
            "{path} is a hidden or start-up folder, where programs can run by themselves, so choose where it should go.",
            "{path} مجلد مخفي أو مجلد بدء تشغيل يمكن أن تعمل فيه البرامج وحدها، لذا اختر أين يوضع.",
            {{"path", L::name(project.path)}}));
    if (files::exists(*folder)) return std::optional<std::string>();
    return std::optional<std::string>(*folder);
}

// `state` may be null; mirrors are then kept in memory only.
AppDocuments::AppDocuments(AppSyncState& app, SyncStateStore* state, std::string home, std::string device,
                           std::function<VaultDate()> now)
    : app_(app), state_(state), home_(std::move(home)), device_(std::move(device)), now_(std::move(now)) {}

// Points into `mirrors_`: a later `keep` of the same name overwrites the body behind the pointer,
// and `loadMirrors` invalidates it.
const SyncBody* AppDocuments::mirror(const std::string& name) const {
    auto found = mirrors_.find(name);
    return found == mirrors_.end() ? nullptr : &found->second;
}

// Gives nothing for an unknown name.
std::optional<SyncBody> AppDocuments::read(const std::string& name) {
    std::optional<SyncBody> body;
    if (name == "preferences") body = readPreferences();
    else if (name == "extraFolders") body = readFolders();
    else if (name == "history") body = readHistory();
    else if (name == "bytesFreed") body = readFreed();
    else if (name == "gitProjects") body = readProjects();
    if (!body) return std::nullopt;
    // Writes to the store only when the body changed. This works because the read functions keep
    // the old stamp of an unchanged entry.
    if (const SyncBody* previous = mirror(name); !previous || !(*previous == *body)) keep(name, *body);
    return body;
}

SyncBody AppDocuments::readPreferences() const {
    const SyncBody* m = mirror("preferences");
    const SyncBody::Settings previous = m && m->asSettings() ? *m->asSettings() : SyncBody::Settings{};
    // Starting from the mirror keeps entries that the app does not report itself.
    SyncBody::Settings result = previous;
    // Taken by copy, because `lastDestination` is rewritten relative to home before it is compared
    // with the mirror, which holds that form.
    for (auto [key, value] : app_.preferences()) {
        if (key == "lastDestination")
            if (auto text = value.string()) value = SyncPaths::relative(*text, home_);
        auto had = previous.find(key);
        // An equal value keeps its old stamp and device; a fresh one would make each read look
        // like a new choice.
        if (had != previous.end() && had->second.value == value) continue;
        auto builtIn = defaultValues().find(key);
        // With no mirror entry, `menuBar` at true gets the 1970 stamp, whereas false is a real
        // choice and gets the current time.
        const bool untouched = had == previous.end() && builtIn != defaultValues().end() && builtIn->second == value;
        result.insert_or_assign(key, SyncStamped(value, untouched ? unknownStamp : now_(), device_));
    }
    return SyncBody::settings(std::move(result));
}

SyncBody AppDocuments::readFolders() const {
    const SyncBody* m = mirror("extraFolders");
    const SyncBody::List previous = m && m->asList() ? *m->asList() : SyncBody::List{};
    SyncBody::List result = previous;
    std::set<std::string> current;
    for (const auto& folder : app_.extraFolders()) current.insert(SyncPaths::relative(folder, home_));
    for (const auto& path : current) {
        auto had = previous.find(path);
        // A live entry keeps its stamp; a path that is new, or was deleted and is back in the app,
        // gets a fresh one.
        if (had != previous.end() && !had->second.deleted) continue;
        result.insert_or_assign(path, SyncItem(SyncJSON(SyncJSON::Object{{"path", path}}), now_(), device_));
    }
    // Looks for removals: a mirrored folder that still exists on disk but has left the app's list
    // becomes a tombstone, so that the removal itself can be synced.
    for (const auto& [path, item] : previous) {
        // A folder this computer lacks is another computer's, not a removal here.
        if (item.deleted || current.count(path) || !SyncPaths::exists(path, home_)) continue;
        result.insert_or_assign(path, SyncItem::tombstone(now_(), device_));
    }
    return SyncBody::list(std::move(result));
}

SyncBody AppDocuments::readHistory() const {
    const SyncBody* m = mirror("history");
    const auto days = app_.history();
    // An empty or unreadable local history never clears the synced one.
    if (days.empty()) return m ? *m : SyncBody::appendOnly({}, 60);
    auto result = m && m->asAppendOnly() ? m->asAppendOnly()->items : std::map<std::string, SyncStamped>{};
    for (const auto& day : days) {
        SyncJSON value(SyncJSON::Object{{"day", day.day}, {"safeToFree", static_cast<double>(day.safeToFree)}});
        auto had = result.find(day.day);
        if (had != result.end() && had->second.value == value) continue;
        // Stamped with the day it describes, so the time of reading does not matter; the current
        // time is used only when the day text is not a date.
        result.insert_or_assign(day.day, SyncStamped(value, dayStamp(day.day).value_or(now_()), device_));
    }
    return SyncBody::appendOnly(std::move(result), 60).capped();
}

SyncBody AppDocuments::readFreed() const {
    const SyncBody* m = mirror("bytesFreed");
    SyncBody::Counters counters = m && m->asCounters() ? *m->asCounters() : SyncBody::Counters{};
    // A reference into the map, so a device seen for the first time gets its entry here. It must
    // be updated before the map is moved out below.
    std::int64_t& mine = counters[device_];
    // If the mirror says 500 and the app now reports 200, the counter stays at 500.
    mine = std::max(mine, app_.freed());  // this computer's counter never goes down
    return SyncBody::counters(std::move(counters));
}

// Only adds or updates: a project no longer found here keeps its entry, since it may live on
// another computer. One found here whose entry was deleted becomes live again.
SyncBody AppDocuments::readProjects() const {
    const SyncBody* m = mirror("gitProjects");
    SyncBody::List result = m && m->asList() ? *m->asList() : SyncBody::List{};
    for (const auto& project : localProjects_) {
        SyncJSON value(SyncJSON::Object{{"name", project.name}, {"repo", project.repo}, {"path", project.path}});
        auto had = result.find(project.repo);
        if (had != result.end() && !had->second.deleted && had->second.value == value) continue;
        result.insert_or_assign(project.repo, SyncItem(value, now_(), device_));
    }
    return SyncBody::list(std::move(result));
}

void AppDocuments::apply(const std::string& name, const SyncBody& body) {
    // Unknown names return before `keep`, so they never create a mirror.
    if (std::find(documentNames.begin(), documentNames.end(), name) == documentNames.end()) return;
    if (name == "preferences") applyPreferences(body);
    else if (name == "extraFolders") applyFolders(body);
    else if (name == "history") applyHistory(body);
    else if (name == "bytesFreed" && body.asCounters()) freedElsewhere_ = othersTotal(*body.asCounters(), device_);
    else if (name == "gitProjects" && body.asList()) missingProjects_ = missing(*body.asList());
    // The applied body becomes the base of the next `read`, so values the app has taken over match
    // it and are not stamped again as local changes.
    keep(name, body);
}

void AppDocuments::applyPreferences(const SyncBody& body) {
    const auto* settings = body.asSettings();
    if (!settings) return;
    // A snapshot from before the loop; a preference that already holds the synced value is not set
    // again.
    const auto local = app_.preferences();
    const auto differs = [&](const std::string& key, const SyncJSON& value) {
        auto had = local.find(key);
        return had == local.end() || !(had->second == value);
    };
    for (const auto& [key, stamped] : *settings) {
        const SyncJSON& value = stamped.value;
        if ((key == "menuBar" || key == "checkWeekly") && value.boolean() && differs(key, value)) {
            app_.setPreference(key, value);
        } else if (key == "appearance" && value.string() && differs(key, value)) {
            app_.setPreference(key, value);
        } else if (key == "lastDestination" && value.string()) {
            // A remembered place from elsewhere is taken only inside this home.
            auto folder = folderInHome(*value.string(), home_);
            // The synced form is relative to home but the app stores the full path, so the
            // expanded folder is what gets compared and set.
            if (folder && differs(key, SyncJSON(*folder))) app_.setPreference(key, SyncJSON(*folder));
        }
    }
    // Called even when no preference differed, though not for a body of another kind.
    app_.preferencesApplied();
}

// Splits the live entries into folders present here, which go to the app, and the rest, which are
// remembered as missing in their synced form.
void AppDocuments::applyFolders(const SyncBody& body) {
    const auto* list = body.asList();
    if (!list) return;
    std::vector<std::string> missing, wanted;
    for (const auto& [path, item] : *list) {  // keys ascend
        if (item.deleted) continue;
        auto folder = folderInHome(path, home_);
        if (folder && files::isDirectory(*folder)) wanted.push_back(*folder);
        else missing.push_back(path);
    }
    // Set before the early return below, because the missing list can change while the app's own
    // list stays the same.
    missingFolders_ = missing;
    const auto current = app_.extraFolders();
    // Compared as sets, so a mere difference in order does not rewrite the user's list.
    if (std::set<std::string>(current.begin(), current.end()) == std::set<std::string>(wanted.begin(), wanted.end()))
        return;
    std::vector<std::string> next;
    // Folders that stay keep the app's order and new ones follow: current c, a, x with wanted a,
    // b, c gives c, a, b.
    for (const auto& folder : current)
        if (std::find(wanted.begin(), wanted.end(), folder) != wanted.end()) next.push_back(folder);
    for (const auto& folder : wanted)
        if (std::find(next.begin(), next.end(), folder) == next.end()) next.push_back(folder);
    app_.setExtraFolders(next);
}

void AppDocuments::applyHistory(const SyncBody& body) {
    const auto* history = body.asAppendOnly();
    if (!history) return;
    std::vector<AppSyncState::Day> days;
    for (const auto& [key, stamped] : history->items) {
        auto object = stamped.value.object();
        if (!object) continue;
        auto bytes = object->count("safeToFree") ? object->at("safeToFree").number() : std::nullopt;
        // Not a whole number of bytes a 64-bit count can hold: skipped.
        if (!bytes || !std::isfinite(*bytes) || std::abs(*bytes) >= 9.2e18) continue;
        // The limit of 9.2e18 lies just below 2^63, about 9.22e18, so this cast cannot overflow.
        // The key serves as the day when the member is missing.
        days.push_back({stringMember(*object, "day").value_or(key), static_cast<std::int64_t>(*bytes)});
    }
    // For "yyyy-MM-dd" texts, plain string order is date order.
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.day < b.day; });
    if (days == app_.history()) return;
    // The days ascend, so cutting from the front drops the oldest: of 63 days the first 3 go.
    if (days.size() > 60) days.erase(days.begin(), days.end() - 60);
    app_.replaceHistory(days);
}

std::vector<GitProject> AppDocuments::missing(const SyncBody::List& items) const {
    std::vector<GitProject> out;
    // `projects` has already dropped deleted and incomplete entries and sorted by name, so the
    // result is in name order too.
    for (auto& project : projects(items))
        if (!SyncPaths::exists(project.path, home_)) out.push_back(std::move(project));
    return out;
}

void AppDocuments::keep(const std::string& name, const SyncBody& body) {
    // The copy in memory is updated first and does not depend on a store being present.
    mirrors_.insert_or_assign(name, body);
    if (!state_) return;
    // Text that is not UTF-8 is repaired rather than lose the whole mirror.
    state_->set(body.toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "mirror." + name);
}

void AppDocuments::loadMirrors() {
    mirrors_.clear();
    for (const auto& name : documentNames) {
        auto text = state_ ? state_->string("mirror." + name) : std::nullopt;
        if (!text) continue;
        auto json = nlohmann::json::parse(*text, nullptr, false);
        // Unreadable text leaves the document without a mirror, so its next `read` starts from
        // nothing, as on a first run.
        if (json.is_discarded()) continue;
        if (auto body = SyncBody::fromJSON(json); body.ok()) mirrors_.insert_or_assign(name, std::move(*body));
    }
    // The missing lists and the foreign total are not stored themselves; they are worked out again
    // from the mirrors, so they are filled in before the first `apply`.
    if (const SyncBody* folders = mirror("extraFolders"); folders && folders->asList()) {
        missingFolders_.clear();
        for (const auto& [path, item] : *folders->asList())
            if (!item.deleted && !SyncPaths::exists(path, home_)) missingFolders_.push_back(path);
    }
    if (const SyncBody* list = mirror("gitProjects"); list && list->asList())
        missingProjects_ = missing(*list->asList());
    if (const SyncBody* freed = mirror("bytesFreed"); freed && freed->asCounters())
        freedElsewhere_ = othersTotal(*freed->asCounters(), device_);
}

bool AppDocuments::noteProjects(const std::vector<GitProject>& found) {
    // The comparison includes order, so the same projects listed differently count as a change. A
    // true result means the next `read` of "gitProjects" works from a new list.
    if (found == localProjects_) return false;
    localProjects_ = found;
    return true;
}

std::int64_t AppDocuments::freedEverywhere() const {
    // The two keys are only labels that let `total` do the adding, with its saturation.
    // `freedElsewhere_` leaves out this device, so nothing is counted twice.
    return SyncBody::counters({{"here", app_.freed()}, {"elsewhere", freedElsewhere_}}).total();
}

void AppDocuments::broughtBack(const GitProject& project) {
    // Matches by repo, as name and path may differ. Only the list in memory changes; a later
    // `apply` of the projects or `loadMirrors` checks the disk again.
    std::erase_if(missingProjects_, [&](const GitProject& p) { return p.repo == project.repo; });
}

}  // namespace ZoruSync
