/*
 * Works out a project's displayed state from the plain fields a scan has filled in: its name,
 * sizes, age, backup state and badges. Nothing is cached, so each answer follows the fields as
 * they stand at the call. Dates run from lastTouched through monthsUntouched to calendarMonths,
 * and the result decides both isUntouched and the age badge. Counts of unsaved work treat an
 * absent git report as zero.
 */
#include "projects/Project.h"

#include "language/L.h"
#include "platform/Files.h"

#include <ctime>
#include <tuple>

namespace {

// month0 counts from 0, as tm_mon does, and is used unchecked as an index; year is the full year,
// so callers add 1900 to tm_year.
int daysInMonth(int year, int month0) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month0 == 1 && leap ? 29 : days[month0];
}

struct LocalMoment {
    std::tm parts{};
    long long nanos = 0;  // below the second
};

LocalMoment local(platform::TimePoint when) {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(when.time_since_epoch());
    auto secs = duration_cast<seconds>(since);
    // duration_cast rounds toward zero, so -1.5 s becomes -1 s; stepping back to -2 s leaves nanos
    // at 500,000,000 and keeps it from going negative.
    if (secs > since) secs -= seconds(1);  // floor for times before 1970
    LocalMoment m;
    const std::time_t t = static_cast<std::time_t>(secs.count());
    localtime_r(&t, &m.parts);
    m.nanos = (since - secs).count();
    return m;
}

}  // namespace

int Project::calendarMonths(platform::TimePoint from, platform::TimePoint to) {
    // The swap leaves the code below with ordered moments only, so it recurses at most once.
    if (to < from) return -calendarMonths(to, from);
    const LocalMoment a = local(from), b = local(to);
    int months = (b.parts.tm_year - a.parts.tm_year) * 12 + (b.parts.tm_mon - a.parts.tm_mon);
    // `from` moved on by that many months lands in `to`'s month, its day
    // clamped to the month's length; one month less when that passes `to`.
    const int day = std::min(a.parts.tm_mday, daysInMonth(b.parts.tm_year + 1900, b.parts.tm_mon));
    const auto moved = std::make_tuple(day, a.parts.tm_hour, a.parts.tm_min, a.parts.tm_sec, a.nanos);
    const auto target = std::make_tuple(b.parts.tm_mday, b.parts.tm_hour, b.parts.tm_min, b.parts.tm_sec, b.nanos);
    // 31 January to 30 March starts as 2 months; day 31 passes day 30, so the result is 1. To 28
    // February the day is clamped to 28 and, at the same time of day, 1 month stands. The months >
    // 0 test keeps 0 from becoming -1 when clocks going back make the later moment read earlier.
    if (months > 0 && moved > target) --months;
    return months;
}

// ProjectDuplicates::mark tests this name, so a title, when set, also decides looksLikeCopy.
std::string Project::name() const {
    if (title) return *title;
    return platform::files::lastComponent(platform::files::standardize(url));
}

ProjectKind Project::mainKind() const {
    return kinds.empty() ? ProjectKind(ProjectKind::git) : kinds.front();
}

// Sizes of 500, -1 and 200 give 700; while isMeasuring is true the total is still partial.
std::int64_t Project::clutterSize() const {
    std::int64_t total = 0;
    for (const auto& c : clutter)
        if (c.size > 0) total += c.size;
    return total;
}

bool Project::isMeasuring() const {
    for (const auto& c : clutter)
        if (c.size < 0) return true;
    return false;
}

// The last commit wins even when newestSource is later.
std::optional<platform::TimePoint> Project::lastTouched() const {
    if (git && git->lastCommit) return git->lastCommit;
    return newestSource;
}

bool Project::isDuplicate() const { return !sameRepositoryAs.empty() || looksLikeCopy; }

// With hasGit set but no git report yet, the project counts as not backed up.
bool Project::notBackedUp() const {
    if (isXcodeCache || backedUpVia) return false;
    if (!hasGit) return true;
    return !git || git->remoteCount < 1;
}

int Project::unpushed() const { return git && git->remoteCount > 0 ? git->unpushed : 0; }

int Project::uncommitted() const { return git ? git->uncommitted : 0; }

// notSyncedVia counts only while backedUpVia is set, and unpushed commits only while there is a
// remote.
int Project::notSaved() const { return unpushed() + (backedUpVia ? notSyncedVia : 0); }

bool Project::hasLocalOnlyWork() const { return notSaved() > 0 || uncommitted() > 0; }

// Without a date the result is 0, so an undated project is not reported as untouched.
int Project::monthsUntouched(platform::TimePoint now) const {
    const auto touched = lastTouched();
    return touched ? calendarMonths(*touched, now) : 0;
}

bool Project::isUntouched() const {
    return !isXcodeCache && monthsUntouched(platform::Clock::now()) >= untouchedMonths;
}

std::string Project::age(int months) {
    if (months < 12) return L::count(months, "month", "months", "شهر", "شهرين", "أشهر", "شهرًا");
    if (months < 24) return L::t("a year", "سنة");
    // Integer division drops the spare months: 30 months reads as 2 years.
    return L::count(months / 12, "year", "years", "سنة", "سنتين", "سنوات", "سنة");
}

namespace {

using Badge = Project::Badge;
using Tone = Project::Badge::Tone;

std::optional<Badge> backupBadge(const Project& p) {
    if (!p.hasGit) return Badge{L::t("No Git", "بلا Git"), Tone::warning};
    if (p.backedUpVia)
        return Badge{L::format("Backed up in {place}", "منسوخ احتياطيًا في {place}", {{"place", L::name(*p.backedUpVia)}}),
                     Tone::good};
    if (p.git && p.git->remoteCount > 0) return std::nullopt;
    return Badge{L::t("Not backed up", "بلا نسخة احتياطية"), Tone::warning};
}

Badge counted(int n, std::string_view en, std::string_view ar, Tone tone) {
    const std::string number = std::to_string(n);
    return Badge{L::t(number + std::string(en), number + std::string(ar)), tone};
}

}  // namespace

// Badges keep the order in which they are added; a cache entry returns early with a single one.
std::vector<Project::Badge> Project::badges(platform::TimePoint now) const {
    if (isXcodeCache)
        return {cacheNote ? Badge{L::t("Every project", "كل المشاريع"), Tone::calm}
                          : Badge{L::t("Every Xcode project", "كل مشاريع Xcode"), Tone::calm}};
    std::vector<Badge> list;
    if (auto badge = backupBadge(*this)) list.push_back(*badge);
    if (git && git->remoteCount > 0 && git->unpushed > 0)
        list.push_back(counted(git->unpushed, " unpushed", " غير مرفوع", Tone::warning));
    if (backedUpVia && notSyncedVia > 0)
        list.push_back(counted(notSyncedVia, " not synced", " غير متزامن", Tone::warning));
    if (git && git->uncommitted > 0)
        list.push_back(counted(git->uncommitted, " uncommitted", " غير مودَع", Tone::quiet));
    if (isDuplicate()) list.push_back({L::t("Duplicate", "نسخة مكررة"), Tone::info});
    // More than 5 matches untouchedMonths of 6, so the two must change together.
    if (const int months = monthsUntouched(now); months > 5)
        list.push_back({L::format("Untouched {age}", "لم يُلمس منذ {age}", {{"age", L::word(age(months))}}), Tone::calm});
    if (git && !git->largeFiles.empty())
        list.push_back({L::t("Large files in history", "ملفات كبيرة في السجل"), Tone::calm});
    return list;
}
