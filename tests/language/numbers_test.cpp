/*
 * Checks counts with their nouns, bare numbers, relative times and locale names in both languages.
 * Arabic output is ungrouped and doesn't depend on the region, while English output takes its
 * separators from the environment. Tests that depend on LC_ALL or TZ therefore pin it with a guard
 * that puts the old value back, next to the guard that sets the language. The rule that turns
 * environment variables into a number locale is also tested alone, through a lookup function that
 * never touches the real environment.
 */
#include "language/L.h"
#include "language/OTLanguage.h"
#include "language/detail/NumberLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

namespace {

// Sets one environment variable for the guard's life.
class ScopedEnv {
public:
    // A null value removes the variable for the guard's life. The environment belongs to the whole
    // process, so nested guards for one name have to end in reverse order, as scopes do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv runs, because the pointer from getenv may stop being valid once the
        // variable changes.
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that was set to an empty text is restored as empty, and one that was absent
        // is removed again; the optional keeps the two apart.
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// After the English pair come the Arabic forms in the order one, two, few, and the form for the
// rest.
std::string months(std::int64_t n) { return L::count(n, "month", "months", "شهر", "شهرين", "أشهر", "شهرًا"); }

// One and two are said by the noun alone, without a number. 3, 5 and 10 take the few form; 0, 11,
// 100 and 1234 take the last one. The sign is not dropped before the choice, so -3 takes the last
// form and not the few form.
TEST(Count, ArabicPluralForms) {
    L::ScopedLanguageForTesting arabic(true);
    const std::pair<std::int64_t, const char*> cases[] = {
        {1, "شهر"},            {2, "شهرين"},           {3, "٣ أشهر"},
        {5, "٥ أشهر"},         {10, "١٠ أشهر"},        {11, "١١ شهرًا"},
        {0, "٠ شهرًا"},        {100, "١٠٠ شهرًا"},     {1234, "١٢٣٤ شهرًا"},
        {-1, "-1 شهرًا"},      {-3, "-3 شهرًا"},        // "-" touches the run: ASCII
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 شهرًا"},
        {std::numeric_limits<std::int64_t>::max(), "٩٢٢٣٣٧٢٠٣٦٨٥٤٧٧٥٨٠٧ شهرًا"},
    };
    for (const auto& [n, expected] : cases) EXPECT_EQ(months(n), expected) << n;
}

// Only exactly 1 is singular, so 0 and -1 take the plural. LC_ALL is pinned because the comma in
// "1,234" comes from the region.
TEST(Count, EnglishGroupsTheNumberAndPicksOneOrMany) {
    L::ScopedLanguageForTesting english(false);
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    const std::pair<std::int64_t, const char*> cases[] = {
        {1, "1 month"}, {0, "0 months"}, {2, "2 months"}, {-1, "-1 months"}, {1234, "1,234 months"},
    };
    for (const auto& [n, expected] : cases) EXPECT_EQ(months(n), expected) << n;
}

TEST(Number, ArabicIsPlainWithArabicDigits) {
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(L::n(1234567), "١٢٣٤٥٦٧");
    EXPECT_EQ(L::n(0), "٠");
    EXPECT_EQ(L::n(-42), "-42");
}

TEST(Number, EnglishFollowsTheUsersRegionWithWesternDigits) {
    L::ScopedLanguageForTesting english(false);
    {
        ScopedEnv all("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(L::n(1234567), "1,234,567");
        EXPECT_EQ(L::n(-1234), "-1,234");
        EXPECT_EQ(L::n(999), "999");
    }
    {
        ScopedEnv all("LC_ALL", "de_DE.UTF-8");
        // The region supplies the separator while the language stays English: de_DE becomes en_DE,
        // which groups with a dot.
        EXPECT_EQ(L::n(1234), "1.234");
    }
    {
        // An Arabic region under an English interface keeps Western digits.
        ScopedEnv all("LC_ALL", "ar_SA.UTF-8");
        EXPECT_EQ(L::n(1234), "1,234");
    }
}

TEST(Number, EnglishLocaleTakesTheRegionFromTheEnvironment) {
    // Stands in for getenv, with null for an absent variable. The pointers it hands out lead into
    // env, which lives until the call has returned.
    auto from = [](std::map<std::string, std::string> env) {
        return OTLanguage::detail::englishNumberLocale([&](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        });
    };
    EXPECT_EQ(from({}), "en");
    EXPECT_EQ(from({{"LANG", "C.UTF-8"}}), "en");
    EXPECT_EQ(from({{"LANG", "fr_CH.UTF-8"}}), "en_CH");
    // The encoding and the modifier after @ are cut off, and only the region is kept. LC_NUMERIC
    // wins over LANG, and LC_ALL wins over both.
    EXPECT_EQ(from({{"LANG", "fr_CH.UTF-8"}, {"LC_NUMERIC", "de_DE@euro"}}), "en_DE");
    EXPECT_EQ(from({{"LC_ALL", "en_GB.UTF-8"}, {"LC_NUMERIC", "de_DE"}}), "en_GB");
    // An empty LC_ALL counts as absent, so the search goes on to LANG.
    EXPECT_EQ(from({{"LC_ALL", ""}, {"LANG", "sv_SE"}}), "en_SE");
}

// Only for texts known to parse, since the result is dereferenced without a check.
platform::TimePoint at(const char* iso) { return *platform::parseISO8601(iso); }

TEST(Ago, RelativeTextInBothLanguages) {
    // Fixes the time zone so that day and month distances don't depend on the machine.
    ScopedEnv tz("TZ", "UTC");
    const auto from = at("2024-01-20T12:00:00Z");
    struct Case {
        const char* date;
        const char* english;
        const char* arabic;
    };
    // The largest unit that fits is used: 14 days read as 2 weeks, but 5 days stay days. A
    // distance of zero counts as the future, hence "in 0 seconds".
    const Case cases[] = {
        {"2024-01-20T10:00:00Z", "2 hours ago", "قبل ساعتين"},
        {"2024-01-20T11:55:00Z", "5 minutes ago", "قبل ٥ دقائق"},
        {"2024-01-15T12:00:00Z", "5 days ago", "قبل ٥ أيام"},
        {"2024-01-23T12:00:00Z", "in 3 days", "خلال ٣ أيام"},
        {"2024-01-06T12:00:00Z", "2 weeks ago", "قبل أسبوعين"},
        {"2023-11-20T12:00:00Z", "2 months ago", "قبل شهرين"},
        {"2021-01-20T12:00:00Z", "3 years ago", "قبل ٣ سنوات"},
        {"2024-01-20T12:00:00Z", "in 0 seconds", "خلال ٠ ثانية"},
    };
    for (const auto& c : cases) {
        {
            L::ScopedLanguageForTesting english(false);
            EXPECT_EQ(L::ago(at(c.date), from), c.english) << c.date;
        }
        L::ScopedLanguageForTesting arabic(true);
        EXPECT_EQ(L::ago(at(c.date), from), c.arabic) << c.date;
    }
}

TEST(Locale, FollowsTheLanguage) {
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(L::locale(), "en_GB");
        EXPECT_EQ(OTLanguage::direction(), OTLanguage::Direction::leftToRight);
    }
    L::ScopedLanguageForTesting arabic(true);
    // The numbers keyword asks ICU for Arabic-Indic digits, whichever digits the region would use
    // by default.
    EXPECT_EQ(L::locale(), "ar@numbers=arab");
    EXPECT_EQ(OTLanguage::direction(), OTLanguage::Direction::rightToLeft);
}

}  // namespace
