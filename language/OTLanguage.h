#pragma once
// The language engine shared by the family's apps. The process shows English
// or Arabic, decided once from the localizations the desktop prefers for this
// app; the user's choice lives in the family's shared defaults suite so every
// app of the family follows it, and takes effect from the next launch.
//
// Digits: Arabic texts get Arabic-Indic digits, except inside codes, paths,
// addresses, options, versions and times. Only `t`, `n`, `count` convert;
// anything else that needs it calls `digits` itself.

#include "platform/Defaults.h"
#include "platform/Ids.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OTLanguage {

// `auto_`: "auto" is a C++ keyword; the stored raw value is still "auto".
enum class Choice { auto_, en, ar };

const std::vector<Choice>& allCases();
std::string rawValue(Choice choice);
// Any other text (including "auto") is `auto_`.
Choice choiceFrom(std::string_view raw);
// "Same as the system" from the string table, "English", "العربية".
std::string title(Choice choice);
// The app's language list for the choice; nothing for `auto_`.
std::optional<std::vector<std::string>> appLanguages(Choice choice);

inline constexpr const char* key = "language";
inline constexpr const char* changed = "com.ostrel.languageChanged";
inline constexpr const char* sharedSuiteName = "com.ostrel.shared";
// The app's own language list in its settings; the key keeps the name stored
// settings files already use.
inline constexpr const char* appLanguagesKey = "AppleLanguages";
inline constexpr const char* defaultOldKey = "appLanguage";

// Where the choice is kept, handed in by the caller: the family's shared
// suite (null when it cannot be opened) and the app's own settings domain.
struct Stores {
    platform::Defaults* shared;
    platform::Defaults& own;
    // The ones the app runs with: the suite "com.ostrel.shared" and the
    // app's standard domain.
    static Stores standard();
};

// How a change is announced to the family: the name and object of a
// distributed notification. Empty: posted on the session bus.
using Poster = std::function<void(const std::string& name, const std::string& object)>;

Choice choice(const Stores& stores);
// Stores the choice in the shared suite, writes or removes the app's
// "AppleLanguages" and announces the change to the family through
// `announce`. The running process keeps its language.
void setChoice(const Stores& stores, Choice choice, const Poster& announce = {});

// Migrates the old key, writes the app's language list for the stored choice
// and mirrors right-to-left. True when this process came up in the other
// language than the choice asks for (a relaunch would be needed).
bool applyAtLaunch(const Stores& stores, std::optional<std::string> oldKey = std::string(defaultOldKey));
// Right-to-left for this process only (volatile), and only in Arabic.
void mirrorIfArabic(platform::Defaults& defaults);

// Fixed once per process on first use (safe under concurrent first use),
// from the app's language list as it stood when the process started: in the
// own domain `applyAtLaunch` was given, which reads it before rewriting the
// list (so a choice made in another app of the family shows from the next
// launch on), else in the standard domain.
bool isArabic();
// Whether the language is settled (read or forced) without settling it:
// finding it reads settings files, so whatever those reads call back into
// must not ask for the language while it is being found.
bool isKnown();
enum class Direction { leftToRight, rightToLeft };
Direction direction();
// "ar@numbers=arab" in Arabic, else "en_GB".
std::string locale();

std::string t(std::string_view en, std::string_view ar);
std::string digits(std::string_view text);
std::string n(std::int64_t value);
std::string count(std::int64_t n, std::string_view one, std::string_view many,
                  std::string_view arOne, std::string_view arTwo, std::string_view arFew,
                  std::string_view arMany);
// Relative date-time text ("2 hours ago", "in 3 days") in `locale()`.
std::string ago(platform::TimePoint date, platform::TimePoint from);

// The shared string table (English key -> Arabic text), shipped inside the
// library. In English, and for keys without an entry, the key itself.
std::string localized(std::string_view key);

// --- How the process's language is found (pure, for tests and diagnosis) ---

// The own domain's "AppleLanguages" when set, else the first set one of
// LANGUAGE (a ":" list), LC_ALL, LC_MESSAGES, LANG.
std::vector<std::string> preferredLocalizations(
    const std::optional<std::vector<std::string>>& appLanguages,
    const std::function<const char*(const char*)>& environment);
// Whether the first entry that is English or Arabic is Arabic; entries in
// other languages are passed over.
bool isArabicLocalization(const std::vector<std::string>& preferred);

// --- Seams for tests ---

// Forces the process's language; nothing: back to the computed one.
void overrideArabicForTesting(std::optional<bool> arabic);
std::optional<bool> arabicOverrideForTesting();

}  // namespace OTLanguage
