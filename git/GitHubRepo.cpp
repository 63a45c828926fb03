/*
 * Words an account's plan as one line in the interface language: known plans with their price,
 * unknown ones by their capitalised name, and a missing one as kept private.
 */
#include "git/GitHubRepo.h"

#include "language/L.h"
#include "platform/Text.h"

#include <cctype>

namespace GitHub {

namespace {

// Each word's first letter capitalised; words are split at blanks and "_".
std::string capitalisedWords(const std::string& s) {
    std::string out;
    bool start = true;
    for (char c : s) {
        const bool sep = c == ' ' || c == '_';
        out += sep ? ' ' : (start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        // Only the character right after a separator is raised and the others keep their case, so
        // "some_new plan" becomes "Some New Plan".
        start = sep;
    }
    return out;
}

}  // namespace

std::string Account::planWords() const {
    if (!plan) return L::t("GitHub keeps your plan private from apps", "يُخفي GitHub خطتك عن التطبيقات");
    // Lower-cased for matching only; the last line below uses the plan's original spelling, so a
    // plan not listed here still shows, just without a price.
    const std::string p = platform::text::lowerASCII(*plan);
    if (p == "free") return L::t("Free plan · $0", "خطة Free • $0");
    if (p == "pro")
        return L::format("Pro plan · ${price} a month", "خطة Pro • ${price} شهريًا", {{"price", L::word(proPrice)}});
    if (p == "team")
        return L::format("Team plan · ${price} a person a month", "خطة Team • ${price} للشخص شهريًا",
                         {{"price", L::word(teamPrice)}});
    if (p == "enterprise" || p == "business_plus")
        return L::format("Enterprise plan · ${price} a person a month", "خطة Enterprise • ${price} للشخص شهريًا",
                         {{"price", L::word(enterprisePrice)}});
    return L::format("{plan} plan", "خطة {plan}", {{"plan", L::name(capitalisedWords(*plan))}});
}

}  // namespace GitHub
