/*
 * Supplies the wording the family's apps share and checks English text for American spellings. The
 * fixed texts use their English wording as the key into the string table, and those with a name in
 * them then go through the sign-in words' placeholder filling. The counting texts build their
 * number and noun in code instead. The spelling check splits text into words with ICU and looks
 * each one up, in lower case, in a fixed table.
 */
#include "language/SharedWords.h"

#include "language/OTLanguage.h"
#include "language/SignInWords.h"
#include "language/detail/NumberLocale.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

namespace OTWords {

std::string signIn() { return OTLanguage::localized("Sign in with Ostrel"); }
std::string useAnotherAccount() { return OTLanguage::localized("Use another account"); }
std::string notNow() { return OTLanguage::localized("Not now"); }
std::string browserWait() {
    return OTLanguage::localized("Finish signing in in your browser. This window updates by itself.");
}
std::string signOut() { return OTLanguage::localized("Sign out"); }
std::string signOutMenu() { return OTLanguage::localized("Sign Out"); }
std::string connectVault() { return OTLanguage::localized("Connect Ostrel Vault"); }
std::string vaultWhy() { return OTLanguage::localized("Connect Ostrel Vault to keep this on your other computers."); }
std::string upToDate() { return OTLanguage::localized("Up to date"); }
std::string cancel() { return OTLanguage::localized("Cancel"); }
std::string tryAgain() { return OTLanguage::localized("Try again"); }
std::string offline() { return OTLanguage::localized("You're offline. This carries on when you're back."); }

std::string signedIn(std::string_view name) {
    return OTSignIn::Words::fill(OTLanguage::localized("Signed in as %@"), name);
}

std::string continueAs(std::string_view name) {
    return OTSignIn::Words::fill(OTLanguage::localized("Continue as %@"), name);
}

// The English number is not grouped, so 1234 gives "Synced 1234 documents", unlike `count`, which
// writes "1,234" where the region groups that way.
std::string synced(std::int64_t count) {
    if (count == 0) return upToDate();
    std::string number = std::to_string(count);
    if (!OTLanguage::isArabic()) return "Synced " + number + (count == 1 ? " document" : " documents");
    std::string prefix = "تمت مزامنة ";
    if (count == 1) return prefix + "مستند واحد";
    if (count == 2) return prefix + "مستندين";
    // One unsigned comparison tests for 3 to 10: 3 gives 0 and 10 gives 7, while 11 gives 8 and
    // takes the other noun form. Counts 0, 1 and 2 have returned by now; a negative count wraps to
    // a huge number and fails the test.
    bool few = static_cast<std::uint64_t>(count) - 3 <= 7;
    return prefix + OTLanguage::digits(number) + " " + (few ? "مستندات" : "مستندًا");
}

// Only exactly 1 takes `one`; 0 and negative numbers take the plural. Pass `many` for nouns that
// need more than an added "s", such as "entry" and "entries".
std::string count(std::int64_t n, std::string_view one, std::optional<std::string_view> many) {
    std::string word = n == 1 ? std::string(one) : many ? std::string(*many) : std::string(one) + "s";
    return OTLanguage::detail::groupedNumber(n) + " " + word;
}

const std::map<std::string, std::string>& british() {
    // Built once, on the first call. Keys must be lower case, because the checker lowers each word
    // before looking it up. Each inflected form needs its own entry: "organized" is not derived
    // from "organize".
    static const std::map<std::string, std::string> table{
        {"color", "colour"}, {"colors", "colours"}, {"favorite", "favourite"}, {"favorites", "favourites"},
        {"center", "centre"}, {"centered", "centred"}, {"organize", "organise"}, {"organized", "organised"},
        {"organizing", "organising"}, {"analyze", "analyse"}, {"analyzing", "analysing"},
        {"behavior", "behaviour"}, {"canceled", "cancelled"}, {"canceling", "cancelling"}, {"gray", "grey"},
        {"license", "licence"}, {"catalog", "catalogue"}, {"optimize", "optimise"}, {"optimized", "optimised"},
        {"recognize", "recognise"}, {"customize", "customise"}, {"customized", "customised"},
        {"synchronize", "synchronise"}, {"summarize", "summarise"}, {"prioritize", "prioritise"},
        {"authorize", "authorise"}, {"authorized", "authorised"}, {"minimize", "minimise"},
        {"maximize", "maximise"}, {"initialize", "initialise"}, {"finalize", "finalise"},
        {"categorize", "categorise"}, {"apologize", "apologise"}, {"realize", "realise"},
        {"labeled", "labelled"}, {"traveled", "travelled"}, {"modeled", "modelled"}, {"fulfill", "fulfil"},
        {"enroll", "enrol"}, {"program", "programme"}, {"dialog", "dialogue"}, {"neighbor", "neighbour"},
        {"honor", "honour"}, {"humor", "humour"}, {"defense", "defence"}, {"offense", "offence"},
        {"judgment", "judgement"}, {"aging", "ageing"}, {"jewelry", "jewellery"},
        {"personalize", "personalise"}, {"personalized", "personalised"}, {"utilize", "use"}, {"utilise", "use"},
    };
    return table;
}

std::vector<Americanism> americanisms(std::string_view text, const std::set<std::string>& allow) {
    std::vector<Americanism> found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    // The UText reads the bytes of `text` in place, and its positions are byte offsets into the
    // UTF-8, so the boundaries found below can cut `text` directly.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) words->setText(utext, status);
    // `status` carries the first ICU failure through all the calls above; after one, the iterator
    // is not touched and the result is an empty list.
    if (U_SUCCESS(status)) {
        int32_t start = words->first();
        for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
            if (words->getRuleStatus() == UBRK_WORD_NONE) continue;  // spaces and punctuation
            std::string_view word = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
            std::string lower;
            icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())))
                .toLower(icu::Locale::getRoot())
                .toUTF8String(lower);
            auto entry = british().find(lower);
            // `allow` is matched against the lowered word, so its entries must be lower case.
            // "Color" is reported as found "Color" with british "colour": the text's own capitals
            // stay in the first field only.
            if (entry != british().end() && allow.count(lower) == 0) {
                found.push_back({std::string(word), entry->second});
            }
        }
    }
    // Reached on success and failure alike; utext_close accepts the null pointer a failed open
    // leaves.
    utext_close(utext);
    return found;
}

bool isCutShort(std::string_view text) { return text.ends_with("\u2026") || text.ends_with("..."); }

}  // namespace OTWords
