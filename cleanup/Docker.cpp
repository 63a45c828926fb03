/*
 * Finds a docker executable, runs it and turns its text output into byte counts, or has it prune
 * what it can. A measurement goes from tool through run to read, which hands each amount to
 * firstWord and size; a clean-up goes from tool through run twice and keeps only whether both runs
 * succeeded. Failures travel as an empty optional or false. The one thing kept between calls is
 * the path list built by places.
 */
#include "cleanup/Docker.h"

#include "platform/Places.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Docker {
namespace {

struct Unit {
    // Case matters in the match, which is why both "kB" and "KB" are listed.
    std::string_view suffix;
    double multiplier;
};
// Every other suffix also ends in "B", so "B" must stay last.
constexpr Unit units[] = {
    {"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3}, {"B", 1},
};

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// stat follows symbolic links, so a link to a regular file counts. The S_ISREG test is needed
// because a searchable directory also passes access with X_OK.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The whole text as a decimal number; nothing when any of it is not.
std::optional<double> decimal(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it can't use, so the end pointer must be
    // compared too: "1.2x" would otherwise read as 1.2.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Past the 64-bit range (an overflow to infinity included) the amount stops at
// the range's end.
std::int64_t truncated(double value) {
    if (std::isnan(value)) return 0;
    constexpr double limit = 9223372036854775807.0;  // rounds to 2^63
    // The comparison includes equality because the limit as a double is 2^63, one more than the
    // largest 64-bit value, and casting it would be undefined behaviour.
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Words are split at spaces with empty ones dropped, so leading spaces do not
// make the first word empty.
std::string firstWord(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    std::size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::int64_t Leftovers::total() const {
    std::int64_t sum = 0;
    // A sum can only overflow when both amounts have the same sign, so the sign of images alone
    // tells which end of the range to return.
    if (__builtin_add_overflow(images, buildCache, &sum))
        return images > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

const std::vector<std::string>& places() {
    static const std::vector<std::string> list = {
        "/opt/homebrew/bin/docker",
        "/usr/local/bin/docker",
        "/Applications/Docker.app/Contents/Resources/bin/docker",
        platform::places::home() + "/.orbstack/bin/docker",
    };
    return list;
}

std::optional<std::string> firstTool(const std::vector<std::string>& candidates) {
    for (const auto& place : candidates)
        if (isExecutableFile(place)) return place;
    return std::nullopt;
}

std::optional<std::string> tool() {
    if (auto found = firstTool(places())) return found;
    return platform::findExecutable("docker");
}

std::optional<std::string> run(const std::string& tool, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds timeout, platform::ProcessRunner& runner,
                               std::stop_token stop) {
    platform::ProcessRequest request;
    request.executable = tool;
    request.arguments = arguments;
    request.timeout = timeout;
    request.captureError = false;
    request.stop = std::move(stop);
    platform::ProcessOutput output = runner.run(request);
    // Output of an unsuccessful run is dropped whole, so callers never see partial text.
    if (!output.succeeded()) return std::nullopt;
    return platform::text::repairUTF8(output.output);
}

std::optional<Leftovers> leftovers(platform::ProcessRunner& runner, std::stop_token stop) {
    return leftovers(tool(), runner, measureTimeout, std::move(stop));
}

std::optional<Leftovers> leftovers(const std::optional<std::string>& tool, platform::ProcessRunner& runner,
                                   std::chrono::milliseconds timeout, std::stop_token stop) {
    if (!tool) return std::nullopt;
    auto output = run(*tool, {"system", "df", "--format", "{{json .}}"}, timeout, runner, std::move(stop));
    if (!output) return std::nullopt;
    return read(*output);
}

bool clear(platform::ProcessRunner& runner) { return clear(tool(), runner); }

bool clear(const std::optional<std::string>& tool, platform::ProcessRunner& runner,
           std::chrono::milliseconds timeout) {
    if (!tool) return false;
    // Each result is stored before the two are combined. Joining the calls directly with && would
    // skip the image prune whenever the builder prune failed.
    bool builder = run(*tool, {"builder", "prune", "--force"}, timeout, runner).has_value();
    bool images = run(*tool, {"image", "prune", "--all", "--force"}, timeout, runner).has_value();
    return builder && images;
}

std::optional<Leftovers> read(std::string_view output) {
    Leftovers found;
    bool usable = false;
    while (!output.empty()) {
        std::string_view line = output.substr(0, output.find('\n'));
        // Drops the line and its newline. The last line may have no newline, so the minimum keeps
        // remove_prefix within the text: for "a\nb" it removes 2 characters, then 1.
        output.remove_prefix(std::min(output.size(), line.size() + 1));
        if (line.empty()) continue;
        // The false argument makes a malformed line come back as discarded instead of throwing, so
        // it is skipped and later lines still count.
        auto item = nlohmann::json::parse(line, nullptr, false);
        if (item.is_discarded() || !item.is_object()) continue;
        auto type = item.find("Type");
        auto reclaimable = item.find("Reclaimable");
        if (type == item.end() || !type->is_string()) continue;
        if (reclaimable == item.end() || !reclaimable->is_string()) continue;
        // Set before the type is compared, so well-formed output without image or cache lines
        // gives zeros, which differs from an unreadable answer.
        usable = true;
        // Only the first word is an amount: "1.5kB (40%)" is cut to "1.5kB", which size turns into
        // 1500.
        std::int64_t amount = Docker::size(firstWord(reclaimable->get<std::string>()));
        if (*type == "Images") found.images = amount;
        if (*type == "Build Cache") found.buildCache = amount;
    }
    if (!usable) return std::nullopt;
    return found;
}

std::int64_t size(std::string_view amount) {
    for (const auto& unit : units) {
        if (!endsWith(amount, unit.suffix)) continue;
        auto number = decimal(amount.substr(0, amount.size() - unit.suffix.size()));
        // from_chars accepts "inf" and "nan" as numbers, so they have to be turned away here.
        if (!number || !std::isfinite(*number)) return 0;
        return truncated(*number * unit.multiplier);
    }
    return 0;
}

}  // namespace Docker
