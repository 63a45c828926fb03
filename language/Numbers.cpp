// Numbers, plurals and relative dates in the process's language.
#include "language/OTLanguage.h"

#include "language/detail/NumberLocale.h"

#include <unicode/gregocal.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace OTLanguage {

namespace detail {

std::string englishNumberLocale(const std::function<const char*(const char*)>& environment) {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = environment(name);
        if (!value || !*value) continue;
        // language[_REGION][.codeset][@modifier]
        std::string_view locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        auto underscore = locale.find('_');
        if (underscore == std::string_view::npos) return "en";
        return "en_" + std::string(locale.substr(underscore + 1));
    }
    return "en";
}

}  // namespace detail

namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// English numbers follow the user's region (grouping and separators) but keep
// Western digits, as an English interface on a desktop set to a region does.
std::string grouped(std::int64_t value) {
    std::string localeID = detail::englishNumberLocale([](const char* name) { return std::getenv(name); });
    thread_local std::string cachedFor;
    thread_local std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
    if (!formatter || cachedFor != localeID) {
        formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(icu::Locale(localeID.c_str())));
        cachedFor = localeID;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter->formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(value);
    return toUTF8(text);
}

// The largest calendar component in which `date` differs from `from`, as
// (signed amount, unit); (0, second) when they are the same moment.
std::pair<double, URelativeDateTimeUnit> largestDifference(platform::TimePoint date, platform::TimePoint from) {
    auto millis = [](platform::TimePoint when) {
        return static_cast<UDate>(
            std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
    };
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    calendar.setTime(millis(from), status);
    const std::pair<UCalendarDateFields, URelativeDateTimeUnit> steps[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},   {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR}, {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    for (const auto& [field, unit] : steps) {
        int32_t amount = calendar.fieldDifference(millis(date), field, status);
        if (U_FAILURE(status)) break;
        if (amount != 0) return {amount, unit};
    }
    return {0, UDAT_REL_UNIT_SECOND};
}

}  // namespace

std::string detail::groupedNumber(std::int64_t value) { return grouped(value); }

std::string n(std::int64_t value) {
    if (isArabic()) return digits(std::to_string(value));
    return grouped(value);
}

std::string count(std::int64_t n, std::string_view one, std::string_view many, std::string_view arOne,
                  std::string_view arTwo, std::string_view arFew, std::string_view arMany) {
    if (!isArabic()) return grouped(n) + " " + std::string(n == 1 ? one : many);
    if (n == 1) return std::string(arOne);
    if (n == 2) return std::string(arTwo);
    bool few = static_cast<std::uint64_t>(n) - 3 <= 7;  // 3...10; 0 and negatives wrap round
    return digits(std::to_string(n)) + " " + std::string(few ? arFew : arMany);
}

std::string ago(platform::TimePoint date, platform::TimePoint from) {
    // Opening a formatter loads the locale's data: a list of a few hundred
    // rows asks for a date per row, so each thread keeps one per locale.
    thread_local std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> formatters;
    UErrorCode status = U_ZERO_ERROR;
    auto& formatter = formatters[locale()];
    if (!formatter) {
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(locale().c_str()), status);
        if (U_FAILURE(status)) {
            formatter.reset();
            return {};
        }
    }
    auto [amount, unit] = largestDifference(date, from);
    icu::UnicodeString text;
    formatter->formatNumeric(amount, unit, text, status);
    if (U_FAILURE(status)) return {};
    return toUTF8(text);
}

}  // namespace OTLanguage
