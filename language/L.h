#pragma once
// The app's text facade. Every user-visible sentence is written at its place
// of use as an English/Arabic pair and chosen here; numbers and plurals are
// made here too, so nothing else formats a number or picks a language.

#include "platform/FileErrors.h"
#include "platform/Ids.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace OTSignIn {
struct Words;
}
namespace OTLanguage {
struct Stores;
}

namespace L {

std::string t(std::string_view en, std::string_view ar);

// A value put into a sentence. Names, paths, branches, versions and
// addresses keep their own characters in both languages (a project "shop 2"
// stays "shop 2" inside an Arabic sentence); counts and fixed words take the
// language's digits. There is no plain-text value: the caller says which.
struct Value {
    std::string text;
    bool keepsOwnCharacters = true;
    // Laid out in its own direction inside an Arabic sentence (names, paths,
    // commands: ".venv" or "./gradlew build" would otherwise show with their
    // dots on the wrong side).
    bool isolated = false;
};
inline Value name(std::string text) { return Value{std::move(text), true, true}; }
inline Value word(std::string text) { return Value{std::move(text), false, false}; }
// A count written in the language's digits ("3", "٣").
Value number(std::int64_t value);

// One value of a sentence: named ({project}) or, without a key, numbered by
// its place among the unnamed ones ({0}, {1}, ...).
struct Arg {
    Arg(Value value) : value(std::move(value)) {}
    Arg(std::string_view key, Value value) : key(key), value(std::move(value)) {}
    std::string_view key;
    Value value;
};

// The sentence of the interface language with its placeholders filled in.
// Both languages are written whole, so each keeps its own word order:
//   L::format("Put “{name}” back on {branch}.", "أعِد «{name}» إلى {branch}.",
//             {{"name", L::name(project)}, {"branch", L::name(branch)}});
// The sentence's own digits follow the language (as L::t); a value's follow
// its kind. "{{" and "}}" write a brace; a placeholder with no value is left
// as written, so a mistake shows instead of vanishing.
std::string format(std::string_view en, std::string_view ar, std::initializer_list<Arg> args);
// A name, path or command shown on its own or joined into a line outside
// `format`: in Arabic it is wrapped in first-strong isolate marks so it keeps
// its own direction; in English it is returned as it is.
std::string isolate(std::string_view text);
// What stands between the parts of a line ("JavaScript · ~/Developer"): in
// Arabic a bullet, since a middle dot beside Arabic-Indic digits reads as
// their zero.
std::string separator();
// Text without the direction marks `format` and `isolate` add, for whatever
// leaves the screen: the clipboard, a shell, a file a user copies from. A
// command or path with invisible marks in it would not run or not be found.
std::string plain(std::string_view text);
// What a failed system call's error number means, in the interface language
// and in the app's own words (the C library's text is English only), for
// the end of a sentence: "the disk is full", "القرص ممتلئ".
std::string systemError(int code);
// The sentence for a file step the system refused, in the interface language:
// the path keeps its own characters, the reason is systemError's. The app
// installs it as the platform's file-error words at start.
std::string fileError(platform::FileStep step, const std::string& path, int code);
std::string count(std::int64_t n, std::string_view one, std::string_view many,
                  std::string_view arOne, std::string_view arTwo, std::string_view arFew,
                  std::string_view arMany);
std::string n(std::int64_t value);
std::string digits(std::string_view text);
std::string locale();
std::string ago(platform::TimePoint date, platform::TimePoint from);
bool isArabic();

// The choice in the stores the app runs with (OTLanguage::Stores::standard).
std::string choice();
void setChoice(const std::string& raw);
// Fixes the process's language and its direction keys in `stores`' own
// domain; `followChoice` first applies the stored choice.
void prepareLaunch(const OTLanguage::Stores& stores, bool followChoice);
// The sign-in view's texts in this language; `domain` is the maker's web
// site's host name, as the tips name it.
OTSignIn::Words signInWords(std::string_view domain);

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
