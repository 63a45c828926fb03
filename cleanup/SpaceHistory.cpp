/*
 * Keeps a short daily series of byte counts in a JSON file that is read afresh and rewritten whole
 * on each change. record() is the main path: it turns the moment into a local day key, loads the
 * stored points, swaps in the new value, sorts, trims and hands the list to replace(). Decoding is
 * all or nothing, so a damaged file reads as an empty history and the next record() starts it
 * over.
 */
#include "cleanup/SpaceHistory.h"

#include "config/AppConfig.h"
#include "platform/Files.h"
#include "platform/Places.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>

namespace files = platform::files;
using json = nlohmann::json;

namespace SpaceHistory {
namespace {

// Unknown keys are ignored, but a count written as 12.0 parses as a float and is refused, which
// makes decode() refuse the whole list.
std::optional<Point> pointFrom(const json& item) {
    if (!item.is_object()) return std::nullopt;
    auto day = item.find("day");
    auto value = item.find("safeToFree");
    if (day == item.end() || !day->is_string()) return std::nullopt;
    if (value == item.end() || !value->is_number_integer()) return std::nullopt;
    // An unsigned value past the signed range does not fit the field.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
    return Point{day->get<std::string>(), value->get<std::int64_t>()};
}

}  // namespace

std::string file() {
    // The data folder itself, never AppConfig::supportFolder(): the history
    // stays put when demo mode moves the other files.
    return files::join(files::join(platform::places::dataHome(), AppConfig::appName), "History.json");
}

std::string encode(const std::vector<Point>& points) {
    json list = json::array();
    for (const auto& p : points) list.push_back({{"day", p.day}, {"safeToFree", p.safeToFree}});
    return list.dump();
}

std::optional<std::vector<Point>> decode(const std::string& text) {
    // The false turns exceptions off: malformed text gives a discarded value, tested on the next
    // line.
    json list = json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return std::nullopt;
    std::vector<Point> points;
    for (const auto& item : list) {
        auto point = pointFrom(item);
        if (!point) return std::nullopt;
        points.push_back(*point);
    }
    return points;
}

std::vector<Point> load() {
    auto text = files::readFile(file());
    if (!text) return {};
    return decode(*text).value_or(std::vector<Point>{});
}

void replace(const std::vector<Point>& points) {
    const std::string path = file();
    (void)files::makeFolders(files::parent(path));
    (void)files::writeAtomically(path, encode(points));
}

std::string dayKey(platform::TimePoint date) {
    std::time_t seconds = platform::Clock::to_time_t(date);
    // to_time_t truncates toward zero; a moment just before 1970 still
    // belongs to the second (and day) before.
    if (platform::Clock::from_time_t(seconds) > date) --seconds;
    std::tm local{};
    // localtime_r need not look at the time zone setting again by itself; without this call a
    // changed zone could go unnoticed.
    tzset();
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

void record(std::int64_t safeToFree, platform::TimePoint on) {
    const std::string key = dayKey(on);
    std::vector<Point> points = load();
    std::erase_if(points, [&](const Point& p) { return p.day == key; });
    points.push_back({key, safeToFree});
    // Plain text order is date order here, because month and day are zero-padded: "2026-03-07"
    // sorts before "2026-03-10".
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.day < b.day; });
    // With 61 points the first one goes. The size test also keeps `end() - keptDays` from pointing
    // before the start of a shorter list.
    if (points.size() > keptDays) points.erase(points.begin(), points.end() - keptDays);
    replace(points);
}

}  // namespace SpaceHistory
