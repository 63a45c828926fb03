/*
 * Formats a time point as a sortable local day or as a localised date and time through ICU, and
 * makes a file name out of a project's name.
 */
#include "git/detail/BackupText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace GitBackup::detail {

std::string day(platform::TimePoint date) {
    const std::time_t seconds = platform::Clock::to_time_t(date);
    std::tm local{};
    // localtime_r need not read the TZ setting itself, so it is loaded first.
    tzset();
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string longDateTime(platform::TimePoint date, const std::string& locale, const std::string& zone) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kLong, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    if (!format) return {};
    // The format takes ownership of the zone; an id ICU does not know gives GMT, not a failure.
    if (!zone.empty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    // ICU counts time in milliseconds since the epoch, held in a double.
    const double millis =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
    icu::UnicodeString text;
    format->format(millis, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string bundleName(std::string_view projectName) {
    std::string name(projectName);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '-';
    return name + ".bundle";
}

}  // namespace GitBackup::detail
