#include "projects/Bytes.h"

#include "language/L.h"
#include "projects/detail/SizeWalk.h"

#include <sys/stat.h>

#include <array>
#include <string_view>

namespace Bytes {
namespace {

struct Unit {
    std::string_view en;
    std::string_view ar;
    int decimals;
};

// Decimal (file-style) units. No platform formatter exists here, so the
// Arabic words are our own.
constexpr std::array<Unit, 6> units = {{
    {"KB", "كيلوبايت", 0},
    {"MB", "ميغابايت", 1},
    {"GB", "غيغابايت", 2},
    {"TB", "تيرابايت", 2},
    {"PB", "بيتابايت", 2},
    {"EB", "إكسابايت", 2},
}};

__int128 power(int base, int exponent) {
    __int128 value = 1;
    for (int i = 0; i < exponent; ++i) value *= base;
    return value;
}

// `scaled` hundredths (or tenths) as "1.25", trailing zeros dropped.
std::string decimalText(long long scaled, int decimals) {
    const long long divisor = static_cast<long long>(power(10, decimals));
    std::string text = std::to_string(scaled / divisor);
    std::string fraction = decimals ? std::to_string(scaled % divisor) : std::string();
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

// The count rounded (half up) to the unit's decimals; -1 when it reaches 1,000
// of that unit, so the next unit should take it.
long long rounded(std::int64_t bytes, std::size_t unit) {
    const int decimals = units[unit].decimals;
    const __int128 divisor = power(1000, static_cast<int>(unit) + 1);
    const __int128 scaled = (static_cast<__int128>(bytes) * power(10, decimals) + divisor / 2) / divisor;
    if (scaled >= 1000 * power(10, decimals) && unit + 1 < units.size()) return -1;
    return static_cast<long long>(scaled);
}

std::string withUnit(std::int64_t bytes) {
    std::size_t unit = 0;
    while (unit + 1 < units.size() && bytes >= power(1000, static_cast<int>(unit) + 2)) ++unit;
    long long scaled = rounded(bytes, unit);
    if (scaled < 0) scaled = rounded(bytes, ++unit);
    const std::string number = decimalText(scaled, units[unit].decimals);
    return L::t(number + " " + std::string(units[unit].en),
                number + " " + std::string(units[unit].ar));
}

}  // namespace

std::string text(std::int64_t bytes) {
    if (bytes < 1) return L::t("Zero KB", "صفر كيلوبايت");
    if (bytes == 1) return L::t("1 byte", "1 بايت");
    if (bytes < 1000) {
        const std::string number = std::to_string(bytes);
        return L::t(number + " bytes", number + " بايت");
    }
    return withUnit(bytes);
}

namespace {

std::int64_t measure(const std::string& path, projects::detail::Measure how) {
    struct stat info;
    // A link given as the start is not followed either: moving it frees
    // nothing of what it points to.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) return 0;
    if (S_ISREG(info.st_mode))
        return how == projects::detail::Measure::logical
                   ? static_cast<std::int64_t>(info.st_size)
                   : static_cast<std::int64_t>(info.st_blocks) * 512;
    if (!S_ISDIR(info.st_mode)) return 0;
    return projects::detail::sumBelow(path, how);
}

}  // namespace

std::int64_t size(const std::string& path) { return measure(path, projects::detail::Measure::logical); }

std::int64_t allocated(const std::string& path) {
    return measure(path, projects::detail::Measure::allocated);
}

}  // namespace Bytes
