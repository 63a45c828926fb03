#include "language/OTLanguage.h"

#include "language/detail/ArabicTable.h"
#include "platform/Notifications.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace OTLanguage {

namespace {

// -1: no override; 0: English; 1: Arabic.
std::atomic<int> forcedArabic{-1};
std::atomic<bool> computedArabic{false};  // the settings have been read
std::once_flag computingArabic;
bool computed = false;  // written once, under computingArabic

void post(const Poster& announce, const std::string& name, const std::string& object) {
    if (announce) {
        announce(name, object);
        return;
    }
    // Not heard when no session bus is reachable; never an error for the caller.
    (void)platform::distributed::post(name, object);
}

void writeAppLanguages(platform::Defaults& own, Choice choice) {
    auto languages = appLanguages(choice);
    if (languages) own.set(appLanguagesKey, nlohmann::json(*languages));
    else own.remove(appLanguagesKey);
}

bool isKnownRaw(const std::string& raw) { return raw == "auto" || raw == "en" || raw == "ar"; }

bool computeIsArabic(const platform::Defaults& own) {
    auto preferred = preferredLocalizations(own.stringArray(appLanguagesKey),
                                            [](const char* name) { return std::getenv(name); });
    return isArabicLocalization(preferred);
}

// The process's language: forced, else fixed on the first call from the own
// domain `own` gives (asked only then, so a forced language opens no file).
template <class Own>
bool arabicFrom(const Own& own) {
    int forced = forcedArabic.load(std::memory_order_acquire);
    if (forced >= 0) return forced == 1;
    std::call_once(computingArabic, [&own] {
        computed = computeIsArabic(own());
        computedArabic.store(true, std::memory_order_release);
    });
    return computed;
}

using Table = std::unordered_map<std::string, std::string>;

Table loadTable() {
    Table table;
    auto parsed = nlohmann::json::parse(detail::arabicTableJSON(), nullptr, false);
    if (!parsed.is_object()) return table;
    for (const auto& [english, arabic] : parsed.items()) {
        if (arabic.is_string()) table.emplace(english, arabic.get<std::string>());
    }
    return table;
}

const Table& arabicTable() {
    static const Table table = loadTable();
    return table;
}

}  // namespace

const std::vector<Choice>& allCases() {
    static const std::vector<Choice> cases{Choice::auto_, Choice::en, Choice::ar};
    return cases;
}

std::string rawValue(Choice choice) {
    switch (choice) {
    case Choice::en: return "en";
    case Choice::ar: return "ar";
    case Choice::auto_: break;
    }
    return "auto";
}

Choice choiceFrom(std::string_view raw) {
    if (raw == "en") return Choice::en;
    if (raw == "ar") return Choice::ar;
    return Choice::auto_;
}

std::string title(Choice choice) {
    switch (choice) {
    case Choice::en: return "English";
    case Choice::ar: return "العربية";
    case Choice::auto_: break;
    }
    return localized("Same as the system");
}

std::optional<std::vector<std::string>> appLanguages(Choice choice) {
    switch (choice) {
    case Choice::en: return std::vector<std::string>{"en"};
    case Choice::ar: return std::vector<std::string>{"ar"};
    case Choice::auto_: break;
    }
    return std::nullopt;
}

Stores Stores::standard() {
    return Stores{&platform::Defaults::suite(sharedSuiteName), platform::Defaults::standard()};
}

Choice choice(const Stores& stores) {
    if (!stores.shared) return Choice::auto_;
    return choiceFrom(stores.shared->string(key).value_or(""));
}

void setChoice(const Stores& stores, Choice choice, const Poster& announce) {
    if (stores.shared) stores.shared->set(key, rawValue(choice));
    writeAppLanguages(stores.own, choice);
    post(announce, changed, rawValue(choice));
}

bool applyAtLaunch(const Stores& stores, std::optional<std::string> oldKey) {
    // The language this process came up in is the one the list held when it
    // started; it is fixed here, before the list is rewritten, so a choice
    // made since (in another app of the family) shows from the next launch.
    const bool arabic = arabicFrom([&stores]() -> const platform::Defaults& { return stores.own; });
    platform::Defaults* suite = stores.shared;
    bool hasChoice = suite && suite->string(key).has_value();
    if (!hasChoice && oldKey) {
        auto old = stores.own.string(*oldKey);
        if (old && isKnownRaw(*old) && suite) suite->set(key, *old);
    }
    Choice chosen = choice(stores);
    writeAppLanguages(stores.own, chosen);
    mirrorIfArabic(stores.own);
    auto languages = appLanguages(chosen);
    if (!languages) return false;
    return arabic != (languages->front() == "ar");
}

void mirrorIfArabic(platform::Defaults& defaults) {
    if (!isArabic()) return;
    defaults.setVolatile("AppleTextDirection", true);
}

bool isArabic() {
    return arabicFrom([]() -> const platform::Defaults& { return platform::Defaults::standard(); });
}

bool isKnown() {
    return forcedArabic.load(std::memory_order_acquire) >= 0 || computedArabic.load(std::memory_order_acquire);
}

Direction direction() { return isArabic() ? Direction::rightToLeft : Direction::leftToRight; }

std::string locale() { return isArabic() ? "ar@numbers=arab" : "en_GB"; }

std::string t(std::string_view en, std::string_view ar) {
    if (isArabic()) return digits(ar);
    return std::string(en);
}

std::string localized(std::string_view key) {
    if (!isArabic()) return std::string(key);
    const Table& table = arabicTable();
    auto found = table.find(std::string(key));
    if (found == table.end() || found->second.empty()) return std::string(key);
    return found->second;
}

std::vector<std::string> preferredLocalizations(
    const std::optional<std::vector<std::string>>& appLanguages,
    const std::function<const char*(const char*)>& environment) {
    if (appLanguages && !appLanguages->empty()) return *appLanguages;
    std::vector<std::string> list;
    if (const char* language = environment("LANGUAGE")) {
        std::string_view rest(language);
        while (!rest.empty()) {
            auto colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            if (!entry.empty()) list.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        if (!list.empty()) return list;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = environment(name);
        if (value && *value) return {value};
    }
    return list;
}

namespace {

// "ar", "ar_SA.UTF-8", "ar-EG", "ar@..." for code "ar" — but not another
// language whose code merely starts with the letters (such as "arn").
bool hasLanguageCode(std::string_view entry, std::string_view code) {
    if (entry.substr(0, code.size()) != code) return false;
    return entry.size() == code.size() || std::string_view("_-.@").find(entry[code.size()]) != std::string_view::npos;
}

}  // namespace

bool isArabicLocalization(const std::vector<std::string>& preferred) {
    // The first entry the app has a translation for decides; languages it
    // does not speak ("fr" in "fr:ar") are passed over.
    for (const auto& entry : preferred) {
        if (hasLanguageCode(entry, "ar")) return true;
        if (hasLanguageCode(entry, "en")) return false;
    }
    return false;
}

void overrideArabicForTesting(std::optional<bool> arabic) {
    forcedArabic.store(arabic ? (*arabic ? 1 : 0) : -1, std::memory_order_release);
}

std::optional<bool> arabicOverrideForTesting() {
    int forced = forcedArabic.load(std::memory_order_acquire);
    if (forced < 0) return std::nullopt;
    return forced == 1;
}

}  // namespace OTLanguage
