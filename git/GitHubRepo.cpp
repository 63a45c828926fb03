#include "git/GitHubRepo.h"

#include "language/L.h"

#include <cctype>

namespace GitHub {

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Each word's first letter capitalised; words are split at blanks and "_".
std::string capitalisedWords(const std::string& s) {
    std::string out;
    bool start = true;
    for (char c : s) {
        const bool sep = c == ' ' || c == '_';
        out += sep ? ' ' : (start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        start = sep;
    }
    return out;
}

}  // namespace

std::string Account::planWords() const {
    if (!plan) return L::t("GitHub keeps your plan private from apps", "يُخفي GitHub خطتك عن التطبيقات");
    const std::string p = lower(*plan);
    if (p == "free") return L::t("Free plan · $0", "خطة Free · $0");
    if (p == "pro") return L::t(std::string("Pro plan · $") + proPrice + " a month", std::string("خطة Pro · $") + proPrice + " شهريًا");
    if (p == "team")
        return L::t(std::string("Team plan · $") + teamPrice + " a person a month", std::string("خطة Team · $") + teamPrice + " للشخص شهريًا");
    if (p == "enterprise" || p == "business_plus")
        return L::t(std::string("Enterprise plan · $") + enterprisePrice + " a person a month",
                    std::string("خطة Enterprise · $") + enterprisePrice + " للشخص شهريًا");
    const std::string name = capitalisedWords(*plan);
    return L::t(name + " plan", "خطة " + name);
}

}  // namespace GitHub
