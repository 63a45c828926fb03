/*
 * Answers where the app's folders are and which settings apply, and keeps the running total of
 * freed bytes. The website and GitHub getters fall back to a built-in value when the stored one is
 * absent or unusable. homeProjects() looks directly under home for project folders that
 * usualFolders() doesn't already cover. The freed total is paired with a list of batches and the
 * bytes still counted for each: noteFreed() with a batch adds to both, and noteBack() takes the
 * same amount out of both.
 */
#include "config/AppConfig.h"

#include "language/L.h"
#include "language/ProjectKind.h"
#include "language/SignInWords.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <sys/stat.h>

namespace AppConfig {

namespace {

std::string lastComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For "LocalHost:8080/x" after the scheme, the path goes first, then the port, giving "localhost".
// A bracketed IPv6 host is handled before the port cut because it has colons of its own; without
// its closing bracket it gives an empty host.
std::string hostOf(std::string_view url, std::size_t schemeLength) {
    std::string_view rest = url.substr(schemeLength);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // Without this, "localhost:1@elsewhere" would be cut at the colon and pass for "localhost",
    // though the connection would go to "elsewhere".
    if (rest.find('@') != std::string_view::npos) return {};  // no credentials in the address
    if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
    return platform::text::lowerASCII(rest.substr(0, rest.find(':')));
}

// The account service receives the sign-in token: only https, or plain http
// to this computer (the local emulators), is accepted from a setting.
bool isAcceptableWebsite(std::string_view url) {
    if (url.starts_with("https://")) return !hostOf(url, 8).empty();
    if (!url.starts_with("http://")) return false;
    std::string host = hostOf(url, 7);
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

bool isProjectFolderIn(const std::string& home, const std::string& name,
                       const std::set<std::string>& usualLowered) {
    if (name.starts_with('.')) return false;
    if (homeSkipped().count(name) > 0) return false;
    if (usualLowered.count(platform::text::lowerASCII(name)) > 0) return false;
    // lstat: a link is never its target. There are no packages (bundles) on
    // this desktop, so no folder is ruled out as one.
    std::string path = home + "/" + name;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // The folder's contents are read last, after the cheaper tests; it counts as a project when
    // its names point to at least one kind.
    return !ProjectKind::kinds(platform::files::names(path)).empty();
}

}  // namespace

std::string websiteDomain(const platform::Defaults& standard) { return OTSignIn::domainOf(website(standard)); }

std::string website(const platform::Defaults& standard) {
    auto stored = standard.string(std::string(websiteKey));
    // A stored address that isn't acceptable is passed over without an error.
    std::string site = stored && isAcceptableWebsite(*stored) ? *stored : std::string(builtInWebsite);
    while (site.ends_with('/')) site.pop_back();
    return site;
}

std::string githubClientID(const platform::Defaults& standard) {
    auto stored = standard.string(std::string(githubClientIDKey));
    // Empty text counts as not set.
    if (stored && !stored->empty()) return *stored;
    return std::string(builtInGithubClientID);
}

const std::set<std::string>& homeSkipped() {
    static const std::set<std::string> names{"Library", "Applications", "Pictures",
                                             "Music",   "Movies",       "Public",
                                             "Downloads", "Sites",      "Applications (Parallels)"};
    return names;
}

std::string supportFolder() { return platform::places::supportFolder(); }

std::vector<std::string> usualFolders(const std::string& home) {
    std::vector<std::string> folders;
    for (const char* name : {"Developer", "Projects", "Zoru", "GitHub", "Documents", "Desktop"}) {
        std::string path = home + "/" + name;
        // Through a link: a usual folder linked elsewhere counts, a link to
        // nothing does not.
        struct stat info;
        if (::stat(path.c_str(), &info) == 0) folders.push_back(path);
    }
    return folders;
}

std::vector<std::string> homeProjects(const std::string& home) {
    std::set<std::string> usualLowered;
    // Holds only the usual folders that exist. When "Projects" is there, a separate "projects" is
    // left out too; when it isn't, "projects" is still considered.
    for (const auto& folder : usualFolders(home)) usualLowered.insert(platform::text::lowerASCII(lastComponent(folder)));
    std::vector<std::string> names = platform::files::names(home);
    // Makes the result independent of the order the listing gives. The order is by bytes, so
    // "Zeta" comes before "alpha".
    std::sort(names.begin(), names.end());
    std::vector<std::string> projects;
    for (const auto& name : names) {
        if (isProjectFolderIn(home, name, usualLowered)) projects.push_back(home + "/" + name);
    }
    return projects;
}

std::string derivedData(const std::string& home) { return home + "/Library/Developer/Xcode/DerivedData"; }

// A flag on the command line wins over the stored choice, and --light wins when both flags are
// given. Any other stored text counts as no choice.
std::optional<Appearance> chosenAppearance(const std::vector<std::string>& arguments,
                                           const platform::Defaults& standard) {
    auto given = [&](const char* flag) { return std::find(arguments.begin(), arguments.end(), flag) != arguments.end(); };
    if (given("--light")) return Appearance::light;
    if (given("--dark")) return Appearance::dark;
    auto stored = standard.string("appearance");
    if (stored == "light") return Appearance::light;
    if (stored == "dark") return Appearance::dark;
    return std::nullopt;
}

}  // namespace AppConfig

namespace AppDefaults {

std::int64_t freed(const platform::Defaults& store) { return store.integer(bytesFreedKey, 0); }

void noteFreed(platform::Defaults& store, std::int64_t bytes, const ZoruSync::Notes& sync) {
    // A total that cannot grow further stays at the largest count rather than
    // wrapping round to a negative one.
    std::int64_t total = 0;
    // On overflow `total` holds the wrapped sum and must be replaced. Only a positive amount can
    // pass the top and only a negative one the bottom, so the sign of `bytes` tells which limit to
    // use.
    if (__builtin_add_overflow(freed(store), bytes, &total)) {
        total = bytes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    store.set(bytesFreedKey, total);
    sync.changed();
}

namespace {

constexpr const char* countedBatchesKey = "bytesFreedBatches";
// As many as the journal keeps: an older batch cannot be undone any more.
constexpr std::size_t countedBatchesKept = 200;

// [[id, bytes still counted], ...], oldest first; anything malformed is
// dropped rather than trusted.
std::vector<std::pair<std::string, std::int64_t>> countedBatches(const platform::Defaults& store) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    const auto stored = store.object(countedBatchesKey);
    if (!stored || !stored->is_array()) return out;
    for (const auto& row : *stored) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_number_integer()) continue;
        // A negative count becomes 0, and keepCounted() then drops the row at the next write.
        out.emplace_back(row[0].get<std::string>(), std::max<std::int64_t>(row[1].get<std::int64_t>(), 0));
    }
    return out;
}

void keepCounted(platform::Defaults& store, const std::vector<std::pair<std::string, std::int64_t>>& rows) {
    nlohmann::json out = nlohmann::json::array();
    // With 203 rows, from is 3 and the three oldest go. Rows whose bytes have all come back are
    // dropped in the same pass.
    const std::size_t from = rows.size() > countedBatchesKept ? rows.size() - countedBatchesKept : 0;
    for (std::size_t i = from; i < rows.size(); ++i)
        if (rows[i].second > 0) out.push_back({rows[i].first, rows[i].second});
    store.set(countedBatchesKey, out);
}

}  // namespace

// Leaves a row behind so that noteBack() can later find how much this batch added. An amount of
// zero or less gets no row but still goes to the plain total, which also signals the sync.
void noteFreed(platform::Defaults& store, std::int64_t bytes, const std::string& batch, const ZoruSync::Notes& sync) {
    if (bytes > 0) {
        auto rows = countedBatches(store);
        rows.emplace_back(batch, bytes);
        keepCounted(store, rows);
    }
    noteFreed(store, bytes, sync);
}

// Takes out at most what is still counted for the batch. With 500 counted, putting back 300 leaves
// 200; another 300 takes only those 200 and the row disappears. A batch with no row, perhaps
// because it was trimmed, changes nothing and signals nothing.
void noteBack(platform::Defaults& store, const std::string& batch, std::int64_t bytes, const ZoruSync::Notes& sync) {
    if (bytes <= 0) return;
    auto rows = countedBatches(store);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == batch; });
    if (row == rows.end()) return;
    const std::int64_t back = std::min(bytes, row->second);
    row->second -= back;
    keepCounted(store, rows);
    // Held at 0 in case the stored total is smaller than the amount coming back.
    store.set(bytesFreedKey, std::max<std::int64_t>(freed(store) - back, 0));
    sync.changed();
}

std::optional<std::string> lastDestination(const platform::Defaults& store) { return store.string(lastDestinationKey); }

platform::Status setLastDestination(platform::Defaults& store, const std::string& folder) {
    // Only a failed write is reported; whether the folder exists isn't checked here.
    if (store.set(lastDestinationKey, folder)) return {};
    return platform::fail(L::t("The folder couldn't be remembered as the last destination.",
                               "تعذّر تذكّر المجلد بوصفه آخر وجهة."));
}

}  // namespace AppDefaults
