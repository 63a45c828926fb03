#pragma once
// The app's text facade. Every user-visible sentence is written at its place
// of use as an English/Arabic pair and chosen here; numbers and plurals are
// made here too, so nothing else formats a number or picks a language.

#include "platform/Ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OTSignIn {
struct Words;
}

namespace L {

std::string t(std::string_view en, std::string_view ar);
std::string count(std::int64_t n, std::string_view one, std::string_view many,
                  std::string_view arOne, std::string_view arTwo, std::string_view arFew,
                  std::string_view arMany);
std::string n(std::int64_t value);
std::string digits(std::string_view text);
std::string locale();
std::string ago(platform::TimePoint date, platform::TimePoint from);
bool isArabic();
void reopen();

std::string choice();
void setChoice(const std::string& raw);
void prepareLaunch(bool followChoice);
OTSignIn::Words signInWords();

// Tests only: make this process English or Arabic until the guard goes.
class ScopedLanguageForTesting {
public:
    explicit ScopedLanguageForTesting(bool arabic);
    ~ScopedLanguageForTesting();
    ScopedLanguageForTesting(const ScopedLanguageForTesting&) = delete;
    ScopedLanguageForTesting& operator=(const ScopedLanguageForTesting&) = delete;

private:
    std::optional<bool> previous_;
};

}  // namespace L
