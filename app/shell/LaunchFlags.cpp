/*
 * Reads the command line into one `LaunchFlags` value. `parse` looks for each switch on its own,
 * so their order does not matter, and a missing or malformed value leaves its field absent instead
 * of failing the launch.
 */
#include "app/shell/LaunchFlags.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace shell {

namespace {

// A whole number of one to five digits, nothing before or after it.
std::optional<int> pixels(std::string_view text) {
    // Five digits at most keep the number within 99999, so it can't overflow an int.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` accepts a minus sign and stops quietly at the first other character, so "-5"
    // falls to the sign check and "80a" to the end check.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

std::optional<LaunchFlags::Size> windowSize(std::string_view text) {
    // Splits at the first "x": "1280x800" gives 1280 and 800, while "1280x800x2" leaves "800x2",
    // which `pixels` turns down.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = pixels(text.substr(0, x));
    const auto height = pixels(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return LaunchFlags::Size{*width, *height};
}

}  // namespace

LaunchFlags LaunchFlags::parse(const std::vector<std::string>& arguments) {
    LaunchFlags flags;
    auto has = [&](const char* word) {
        return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
    };
    flags.demo = has("--demo");
    flags.quit = has("--quit");
    auto shots = std::find(arguments.begin(), arguments.end(), "--shots");
    if (shots != arguments.end() && std::next(shots) != arguments.end()) flags.shots = *std::next(shots);
    auto sized = std::find(arguments.begin(), arguments.end(), "--size");
    if (sized != arguments.end() && std::next(sized) != arguments.end()) flags.size = windowSize(*std::next(sized));
    return flags;
}

}  // namespace shell
