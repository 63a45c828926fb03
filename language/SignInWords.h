#pragma once
// The ten texts of the family's sign-in view. The view takes them when it is
// built; the app gives it `L::signInWords()` so they follow its language.

#include <string>
#include <string_view>

namespace OTSignIn {

struct Words {
    std::string signIn;
    std::string signInTip;
    std::string useAnother;
    std::string useAnotherTip;
    std::string continueAs;   // one "%@": the account's shown name
    std::string continueTip;  // one "%@": the account's e-mail
    std::string waiting;
    std::string openAgain;
    std::string signedInAs;   // one "%@": the e-mail
    std::string signedIn;

    bool operator==(const Words&) const = default;

    // The English set; `domain` is the maker's web site's host name, as the
    // two tips name it.
    static Words english(std::string_view domain);
    // Every text looked up in the string table with its English text as the
    // key (so the Arabic table's texts in Arabic, the keys in English).
    static Words fromTable(std::string_view domain);
    // `text` with every "%@" replaced by `value` (plain substitution, never a
    // format call, so a name holding "%" stays as it is).
    static std::string fill(std::string_view text, std::string_view value);
};

// The host name of an address ("https://www.ostrel.com:443/x" -> "www.ostrel.com").
std::string domainOf(std::string_view url);

}  // namespace OTSignIn
