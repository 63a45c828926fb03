/*
 * Builds the sign-in view's texts, either in plain English or through the string table, and cuts a
 * host name out of an address. Both sets come from one function that differs only in how a key
 * becomes text, so they cannot drift apart.
 */
#include "language/SignInWords.h"

#include "language/OTLanguage.h"

#include <functional>

namespace OTSignIn {

namespace {

const char* const signInTipKey = "Opens %@ in your browser to sign in";
const char* const useAnotherTipKey = "Opens %@ in your browser to sign in with a different account";

// The initialisers follow the field order of `Words`, so a new text must go in at the same
// position in both. The tips get their domain here; the other "%@" texts keep the placeholder for
// the account.
Words lookUp(std::string_view domain, const std::function<std::string(std::string_view)>& text) {
    return Words{
        text("Sign in with Ostrel"),
        Words::fill(text(signInTipKey), domain),
        text("Use another account"),
        Words::fill(text(useAnotherTipKey), domain),
        text("Continue as %@"),
        text("Sign in as %@, the account Ostrel Bar uses"),
        text("Finish signing in in your browser. This window updates by itself."),
        text("Open the sign-in page again"),
        text("Signed in as %@"),
        text("Signed in"),
    };
}

}  // namespace

Words Words::english(std::string_view domain) {
    return lookUp(domain, [](std::string_view key) { return std::string(key); });
}

Words Words::fromTable(std::string_view domain) {
    return lookUp(domain, [](std::string_view key) { return OTLanguage::localized(key); });
}

std::string Words::fill(std::string_view text, std::string_view value) {
    std::string out;
    std::size_t start = 0;
    for (auto at = text.find("%@"); at != std::string_view::npos; at = text.find("%@", start)) {
        out.append(text.substr(start, at - start));
        out.append(value);
        // The search goes on in `text`, behind the placeholder, so a "%@" inside `value` is not
        // replaced again.
        start = at + 2;
    }
    out.append(text.substr(start));
    return out;
}

std::string domainOf(std::string_view site) {
    auto scheme = site.find("://");
    std::string_view rest = site.substr(scheme == std::string_view::npos ? 0 : scheme + 3);
    // The path goes first, so an "@" or ":" in it cannot be mistaken for part of the host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    auto at = rest.rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    // An IPv6 host holds colons itself: "[::1]:8080" is cut after the bracket and gives "[::1]".
    if (rest.starts_with('[')) rest = rest.substr(0, rest.find(']') + 1);
    else rest = rest.substr(0, rest.find(':'));
    return std::string(rest);
}

}  // namespace OTSignIn
