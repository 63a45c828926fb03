#pragma once
// Words all of the family's apps share, so a button or a status line reads
// the same in each: they come from the shared string table rather than from
// inline pairs. Plus a checker that finds American spellings in English text.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace OTWords {

std::string signIn();             // "Sign in with Ostrel"
std::string useAnotherAccount();  // "Use another account"
std::string notNow();             // "Not now"
std::string browserWait();        // "Finish signing in in your browser. ..."
std::string signOut();            // "Sign out"
std::string signOutMenu();        // "Sign Out" (the menu item's capitals)
std::string connectVault();       // "Connect Ostrel Vault"
std::string vaultWhy();           // "Connect Ostrel Vault to keep this on your other computers."
std::string upToDate();           // "Up to date"
std::string cancel();             // "Cancel"
std::string tryAgain();           // "Try again"
std::string offline();            // "You're offline. ..."

std::string signedIn(std::string_view name);    // "Signed in as %@"
std::string continueAs(std::string_view name);  // "Continue as %@"

// "Up to date" for 0, else "Synced 3 documents" / "تمت مزامنة ٣ مستندات".
std::string synced(std::int64_t count);
// English only: the grouped number, then `one` for 1, else `many` (or one + "s").
std::string count(std::int64_t n, std::string_view one, std::optional<std::string_view> many = std::nullopt);

// American spelling (lower case) -> the British spelling the family writes.
const std::map<std::string, std::string>& british();

struct Americanism {
    std::string found;    // as written in the text
    std::string british;
    bool operator==(const Americanism&) const = default;
};
// In text order; a word found twice is reported twice.
std::vector<Americanism> americanisms(std::string_view text,
                                      const std::set<std::string>& allow = {"program", "dialog", "license"});

// Ends with "…" or "...".
bool isCutShort(std::string_view text);

}  // namespace OTWords
