/*
 * Checks the ready-made phrases shared by several screens, in English and Arabic. A phrase is
 * chosen when its function is called, so the tests call again under each language guard and don't
 * keep an earlier text. Counted phrases pick a plural form, and two helpers look for American
 * spellings and unfinished-looking texts. The sign-in phrases are also gathered into one set,
 * which can be built in more than one way, and the tests hold those ways to the same wording.
 */
#include "language/L.h"
#include "language/SharedWords.h"
#include "language/SignInWords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Zero is not counted but gives the up-to-date phrase. In Arabic one and two have whole sentences
// of their own, 3 and 10 share a plural form, and 11 changes the noun again.
TEST(SharedWords, SyncedInBothLanguages) {
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(OTWords::synced(0), "Up to date");
        EXPECT_EQ(OTWords::synced(1), "Synced 1 document");
        EXPECT_EQ(OTWords::synced(12), "Synced 12 documents");
        // Unlike OTWords::count below, this phrase doesn't group its number.
        EXPECT_EQ(OTWords::synced(1234), "Synced 1234 documents");  // plain decimal
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(OTWords::synced(0), OTWords::upToDate());
    EXPECT_NE(OTWords::synced(0), "Up to date");
    const std::pair<std::int64_t, const char*> cases[] = {
        {1, "تمت مزامنة مستند واحد"},
        {2, "تمت مزامنة مستندين"},
        {3, "تمت مزامنة ٣ مستندات"},
        {10, "تمت مزامنة ١٠ مستندات"},
        {11, "تمت مزامنة ١١ مستندًا"},
    };
    for (const auto& [n, expected] : cases) EXPECT_EQ(OTWords::synced(n), expected) << n;
}

TEST(SharedWords, EnglishCount) {
    // The comma expected in "1,234 files" depends on the region, so it is set before the first
    // count.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(OTWords::count(2, "file"), "2 files");
    EXPECT_EQ(OTWords::count(1, "file"), "1 file");
    EXPECT_EQ(OTWords::count(0, "file"), "0 files");
    // Without a third argument the plural is the noun with an s; an irregular plural has to be
    // handed in.
    EXPECT_EQ(OTWords::count(3, "child", "children"), "3 children");
    EXPECT_EQ(OTWords::count(1234, "file"), "1,234 files");
    unsetenv("LC_ALL");
}

TEST(SharedWords, Americanisms) {
    using Found = std::vector<OTWords::Americanism>;
    // Finds come in text order, with the word as written and the British form in lower case.
    // "program" is left out here, because the default second argument exempts it.
    EXPECT_EQ(OTWords::americanisms("Pick a Color, then utilize the program."),
              (Found{{"Color", "colour"}, {"utilize", "use"}}));
    // An empty list of exemptions replaces the default one, so "program" is reported too.
    EXPECT_EQ(OTWords::americanisms("Pick a Color, then utilize the program.", {}),
              (Found{{"Color", "colour"}, {"utilize", "use"}, {"program", "programme"}}));
    // Case is ignored but whole words are needed: GRAY matches, while colorful and grayish do not.
    EXPECT_EQ(OTWords::americanisms("gray and GRAY; colorful grayish"), (Found{{"gray", "grey"}, {"GRAY", "grey"}}));
    EXPECT_TRUE(OTWords::americanisms("Colour and organise").empty());
    // Pins the size of the table, so an entry lost or added by accident shows up.
    EXPECT_EQ(OTWords::british().size(), 53u);
}

// Three dots and the single ellipsis character both count as cut short; two dots do not, and an
// empty text is handled without looking for its end.
TEST(SharedWords, CutShort) {
    EXPECT_TRUE(OTWords::isCutShort("Saving..."));
    EXPECT_TRUE(OTWords::isCutShort("Saving\u2026"));
    EXPECT_FALSE(OTWords::isCutShort("Saving.."));
    EXPECT_FALSE(OTWords::isCutShort(""));
}

// Every shared word has an Arabic text in the shipped table, and English
// shows the key itself.
TEST(SharedWords, EveryWordIsTranslated) {
    // Holds functions, not finished texts, because a text built here would be fixed in whatever
    // language was active before the loop. The two phrases that need a name are wrapped in
    // lambdas.
    const std::pair<std::function<std::string()>, const char*> words[] = {
        {OTWords::signIn, "Sign in with Ostrel"},
        {OTWords::useAnotherAccount, "Use another account"},
        {OTWords::notNow, "Not now"},
        {OTWords::browserWait, "Finish signing in in your browser. This window updates by itself."},
        {OTWords::signOut, "Sign out"},
        {OTWords::signOutMenu, "Sign Out"},
        {OTWords::connectVault, "Connect Ostrel Vault"},
        {OTWords::vaultWhy, "Connect Ostrel Vault to keep this on your other computers."},
        {OTWords::upToDate, "Up to date"},
        {OTWords::cancel, "Cancel"},
        {OTWords::tryAgain, "Try again"},
        {OTWords::offline, "You're offline. This carries on when you're back."},
        {[] { return OTWords::signedIn("ann@example.com"); }, "Signed in as ann@example.com"},
        {[] { return OTWords::continueAs("Ann"); }, "Continue as Ann"},
    };
    for (const auto& [word, english] : words) {
        {
            L::ScopedLanguageForTesting en(false);
            EXPECT_EQ(word(), english);
        }
        L::ScopedLanguageForTesting ar(true);
        std::string arabic = word();
        // A key missing from the Arabic table would show the English key itself, which this
        // comparison catches.
        EXPECT_NE(arabic, english);
        EXPECT_FALSE(arabic.empty());
    }
    L::ScopedLanguageForTesting ar(true);
    // The address goes into the sentence without direction marks around it, unlike a name passed
    // to L::format.
    EXPECT_EQ(OTWords::signedIn("ann@example.com"), "مسجّل الدخول باسم ann@example.com");
}

TEST(SignInWords, EnglishSet) {
    L::ScopedLanguageForTesting english(false);
    const std::string domain = "www.example.org";
    // The domain is already filled in, but %@ stays in the phrases that name an account, to be
    // replaced later by fill().
    const OTSignIn::Words words = OTSignIn::Words::english(domain);
    EXPECT_EQ(words.signIn, "Sign in with Ostrel");
    EXPECT_EQ(words.signInTip, "Opens " + domain + " in your browser to sign in");
    EXPECT_EQ(words.useAnother, "Use another account");
    EXPECT_EQ(words.useAnotherTip, "Opens " + domain + " in your browser to sign in with a different account");
    EXPECT_EQ(words.continueAs, "Continue as %@");
    EXPECT_EQ(words.continueTip, "Sign in as %@, the account Ostrel Bar uses");
    EXPECT_EQ(words.waiting, "Finish signing in in your browser. This window updates by itself.");
    EXPECT_EQ(words.openAgain, "Open the sign-in page again");
    EXPECT_EQ(words.signedInAs, "Signed in as %@");
    EXPECT_EQ(words.signedIn, "Signed in");
    // The engine's set and the table lookup must both equal the fixed English set, so a change of
    // wording has to be made in all of them.
    EXPECT_EQ(L::signInWords(domain), words);
    EXPECT_EQ(OTSignIn::Words::fromTable(domain), words);
}

TEST(SignInWords, ArabicSet) {
    L::ScopedLanguageForTesting arabic(true);
    const std::string domain = "www.example.org";
    OTSignIn::Words words = L::signInWords(domain);
    EXPECT_EQ(words.signIn, "سجّل الدخول عبر Ostrel");
    EXPECT_EQ(words.signInTip, "يفتح " + domain + " في المتصفح لتسجيل الدخول");
    EXPECT_EQ(words.useAnother, "استخدم حسابًا آخر");
    EXPECT_EQ(words.useAnotherTip, "يفتح " + domain + " في المتصفح لتسجيل الدخول بحساب آخر");
    EXPECT_EQ(words.continueAs, "تابع باسم %@");
    EXPECT_EQ(words.continueTip, "سجّل الدخول باسم %@، الحساب الذي يستخدمه Ostrel Bar");
    EXPECT_EQ(words.waiting, "أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها.");
    EXPECT_EQ(words.openAgain, "افتح صفحة تسجيل الدخول مجددًا");
    EXPECT_EQ(words.signedInAs, "مسجّل الدخول باسم %@");
    EXPECT_EQ(words.signedIn, "مسجّل الدخول");
    // The view's own table lookup agrees with the engine's fixed set.
    EXPECT_EQ(OTSignIn::Words::fromTable(domain), words);
}

// All placeholders are replaced, but the inserted value is not scanned again: a name that is
// itself "%@%d" comes out unchanged. A search that started over from the front would find the new
// %@ and never finish.
TEST(SignInWords, FillReplacesEveryPlaceholderOnce) {
    EXPECT_EQ(OTSignIn::Words::fill("Continue as %@", "Ann"), "Continue as Ann");
    EXPECT_EQ(OTSignIn::Words::fill("%@ and %@", "x"), "x and x");
    EXPECT_EQ(OTSignIn::Words::fill("Signed in as %@", "%@%d"), "Signed in as %@%d");
    EXPECT_EQ(OTSignIn::Words::fill("no placeholder", "x"), "no placeholder");
}

// Keeps only the host: scheme, user, port, path and query go. The brackets of an IPv6 address
// stay, and the colons inside them must not be taken for the start of a port, so [::1]:9000 gives
// [::1].
TEST(SignInWords, DomainOfAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://ostrel.com", "ostrel.com"},
        {"https://www.ostrel.com:443/path?q", "www.ostrel.com"},
        {"http://127.0.0.1:8080", "127.0.0.1"},
        {"https://user@ostrel.com/", "ostrel.com"},
        {"http://[::1]:9000/", "[::1]"},
    };
    for (const auto& [url, domain] : cases) EXPECT_EQ(OTSignIn::domainOf(url), domain) << url;
}

}  // namespace
