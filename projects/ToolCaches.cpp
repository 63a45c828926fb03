/*
 * Locates the caches of developer tools under a home folder, measures them and reports the big
 * ones as clutter. A fixed table of names and relative paths drives both directions: find goes
 * from a row through location and isCache to a measured folder, while name goes from a path back
 * to its row. The table exists once per language and lives as long as the process, so references
 * and pointers into it stay valid.
 */
#include "projects/ToolCaches.h"

#include "language/L.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/ThreadPool.h"
#include "platform/ToolPlaces.h"
#include "projects/Bytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace ToolCaches {
namespace {

// The same choice L::t makes, for a table built once per language. (None of
// these names holds a digit, so there is nothing for the digit converter.)
std::string pick(bool arabic, const char* en, const char* ar) { return arabic ? ar : en; }

// Paths are relative to the home folder and carry no leading slash, since row puts one in front
// when matching. Both languages share the same rows in the same order; only some names differ.
std::vector<Known> build(bool arabic) {
    return {
        {"npm", ".npm/_cacache", ""},
        {"pnpm", "Library/pnpm/store", ""},
        {"Yarn", "Library/Caches/Yarn", ""},
        {"Bun", ".bun/install/cache", ""},
        {"pip", "Library/Caches/pip", ""},
        {"uv", ".cache/uv", ""},
        {"Homebrew", "Library/Caches/Homebrew", ""},
        {"CocoaPods", "Library/Caches/CocoaPods", ""},
        {"Cargo", ".cargo/registry/cache", ""},
        {"Gradle", ".gradle/caches", ""},
        {pick(arabic, "Go builds", "ملفات بناء Go"), "Library/Caches/go-build", ""},
        {"node-gyp", "Library/Caches/node-gyp", ""},
        {"Electron", "Library/Caches/electron", ""},
        {pick(arabic, "Playwright browsers", "متصفحات Playwright"), "Library/Caches/ms-playwright",
         "npx playwright install"},
        {pick(arabic, "Puppeteer browsers", "متصفحات Puppeteer"), ".cache/puppeteer",
         "npx puppeteer browsers install"},
        {pick(arabic, "Xcode device support", "دعم الأجهزة في Xcode"),
         "Library/Developer/Xcode/iOS DeviceSupport", ""},
        {pick(arabic, "Simulator caches", "ذاكرة المحاكي المؤقتة"), "Library/Developer/CoreSimulator/Caches",
         ""},
    };
}

bool endsWith(std::string_view text, std::string_view tail) {
    // The length is compared first because the unsigned subtraction would wrap round for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

const std::vector<Known>& known() {
    // The language is fixed for a process; one table per language keeps the
    // names right for tests that switch it.
    static const std::vector<Known> english = build(false);
    static const std::vector<Known> arabic = build(true);
    return L::isArabic() ? arabic : english;
}

std::string location(const Known& row, const std::string& home) {
    return platform::files::standardize(platform::toolplaces::locate(row.path, home));
}

// Gives a pointer into the static table, or null when no row fits. The first fitting row wins.
const Known* row(const std::string& path) {
    const std::string standard = platform::files::standardize(path);
    const std::string here = platform::places::home();
    for (const auto& r : known()) {
        // The table's own form, the default form on this desktop, and the
        // place under the current XDG folders all name the same cache.
        if (endsWith(standard, "/" + r.path) ||
            endsWith(standard, "/" + platform::toolplaces::defaultRelative(r.path)) ||
            standard == location(r, here))
            return &r;
    }
    return nullptr;
}

std::string name(const std::string& path) {
    if (const Known* r = row(path)) return r->name;
    return platform::files::lastComponent(platform::files::standardize(path));
}

// Stricter than row: the folder must equal a row's location under the given home, not merely end
// like one, and must exist as a real directory.
bool isCache(const std::string& folder, const std::string& home) {
    const std::string standard = platform::files::standardize(folder);
    const std::string& base = home;
    const bool listed = std::any_of(known().begin(), known().end(),
                                    [&](const Known& r) { return location(r, base) == standard; });
    if (!listed) return false;
    struct stat info;
    if (::stat(standard.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // stat follows links, so a link to a directory passes the test above and has to be turned away
    // here.
    return !platform::files::isSymlink(standard);
}

std::vector<Clutter> find(const std::string& home) {
    const auto& rows = known();
    // One slot per row lets the workers store results without a lock and keeps table order,
    // whichever measurement ends first.
    std::vector<std::optional<Clutter>> slots(rows.size());
    platform::parallelFor(rows.size(), [&](std::size_t i) {
        const std::string folder = location(rows[i], home);
        if (!isCache(folder, home)) return;
        const std::int64_t size = Bytes::size(folder);
        // A cache of exactly the threshold size is kept.
        if (size < threshold) return;
        auto rebuild = Clutter::rebuildFor(Clutter::Kind::toolCache, folder, {});
        slots[i] = Clutter{folder, Clutter::Kind::toolCache, size, rebuild.command, rebuild.note};
    });
    std::vector<Clutter> found;
    for (auto& slot : slots)
        if (slot) found.push_back(std::move(*slot));
    // Largest first; the stable sort leaves caches of equal size in table order.
    std::stable_sort(found.begin(), found.end(),
                     [](const Clutter& a, const Clutter& b) { return a.size > b.size; });
    return found;
}

}  // namespace ToolCaches
