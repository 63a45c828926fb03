#include "language/L.h"

#include "language/OTLanguage.h"
#include "language/SignInWords.h"

namespace L {

std::string t(std::string_view en, std::string_view ar) { return OTLanguage::t(en, ar); }

std::string count(std::int64_t n, std::string_view one, std::string_view many, std::string_view arOne,
                  std::string_view arTwo, std::string_view arFew, std::string_view arMany) {
    return OTLanguage::count(n, one, many, arOne, arTwo, arFew, arMany);
}

std::string n(std::int64_t value) { return OTLanguage::n(value); }
std::string digits(std::string_view text) { return OTLanguage::digits(text); }
std::string locale() { return OTLanguage::locale(); }

std::string ago(platform::TimePoint date, platform::TimePoint from) { return OTLanguage::ago(date, from); }

bool isArabic() { return OTLanguage::isArabic(); }
void reopen() { OTLanguage::reopen(); }

std::string choice() { return OTLanguage::rawValue(OTLanguage::choice()); }

void setChoice(const std::string& raw) { OTLanguage::setChoice(OTLanguage::choiceFrom(raw)); }

void prepareLaunch(bool followChoice) {
    if (followChoice) (void)OTLanguage::applyAtLaunch(std::string(OTLanguage::defaultOldKey));
    // Both keys are written in both languages, so an English process is
    // explicitly left to right whatever the desktop says.
    platform::Defaults& defaults = OTLanguage::own();
    defaults.setVolatile("AppleTextDirection", isArabic());
    defaults.setVolatile("NSForceRightToLeftWritingDirection", isArabic());
}

OTSignIn::Words signInWords() {
    if (!isArabic()) return OTSignIn::Words::english();
    std::string domain = OTSignIn::websiteDomain();
    return OTSignIn::Words{
        "سجّل الدخول عبر Ostrel",
        "يفتح " + domain + " في المتصفح لتسجيل الدخول",
        "استخدم حسابًا آخر",
        "يفتح " + domain + " في المتصفح لتسجيل الدخول بحساب آخر",
        "تابع باسم %@",
        "سجّل الدخول باسم %@، الحساب الذي يستخدمه Ostrel Bar",
        "أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها.",
        "افتح صفحة تسجيل الدخول مجددًا",
        "مسجّل الدخول باسم %@",
        "مسجّل الدخول",
    };
}

ScopedLanguageForTesting::ScopedLanguageForTesting(bool arabic)
    : previous_(OTLanguage::arabicOverrideForTesting()) {
    OTLanguage::overrideArabicForTesting(arabic);
}

ScopedLanguageForTesting::~ScopedLanguageForTesting() { OTLanguage::overrideArabicForTesting(previous_); }

}  // namespace L
