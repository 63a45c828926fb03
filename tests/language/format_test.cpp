/*
 * Fills one English or one Arabic template with values and compares the finished sentence byte for
 * byte, invisible direction marks included. The language is process state held by a scoped guard,
 * so a guard has to be alive before L is called. In Arabic, values passed as names come out
 * between U+2068 and U+2069 with their digits untouched, while counts and fixed words take
 * Arabic-Indic digits. Where the stored bytes can't prove what a reader sees, the line goes
 * through ICU's bidirectional algorithm first. The last test covers texts for system errors and
 * their use as a value inside a sentence.
 */
#include "language/L.h"

#include <gtest/gtest.h>

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <vector>

namespace {

struct Case {
    const char* name;
    bool arabic;
    std::string expected;
};

// Reads the language at the moment of the call, so the caller sets the guard first. Numbered
// placeholders count only the values without a key: L::number(2) stands third in the list but
// fills {0}, and L::word("5") fills {1}.
std::string sample() {
    return L::format("Put “{name}” back on {branch} ({0} of {1}).", "أعِد «{name}» إلى {branch} ({0} من {1}).",
                     {{"name", L::name("shop 2")}, {"branch", L::name("release-3")}, L::number(2), L::word("5")});
}

TEST(Format, EachLanguageKeepsItsOrderAndNamesKeepTheirDigits) {
    const Case cases[] = {
        {"english", false, "Put “shop 2” back on release-3 (2 of 5)."},
        // The name and the branch keep "2" and "3"; the count and the fixed
        // word take Arabic-Indic digits.
        {"arabic", true, "أعِد «\u2068shop 2\u2069» إلى \u2068release-3\u2069 (٢ من ٥)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L::ScopedLanguageForTesting language(c.arabic);
        EXPECT_EQ(sample(), c.expected);
    }
}

// Doubled braces come out as one literal pair, so {{history}} reads {history} and is not looked up
// as a value. The 30 belongs to the template itself and is still converted in Arabic.
TEST(Format, FixedWordsFollowTheLanguageAndBracesCanBeWritten) {
    const Case cases[] = {
        {"english", false, "Keep 30 days of {history} in 1.5.6 at 192.168.0.1"},
        {"arabic", true, "احفظ ٣٠ يومًا من {history} في \u20681.5.6\u2069 عند \u2068192.168.0.1\u2069"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L::ScopedLanguageForTesting language(c.arabic);
        EXPECT_EQ(L::format("Keep 30 days of {{history}} in {version} at {address}",
                            "احفظ 30 يومًا من {{history}} في {version} عند {address}",
                            {{"version", L::name("1.5.6")}, {"address", L::name("192.168.0.1")}}),
                  c.expected);
    }
}

// The line as a right-to-left paragraph shows it, left to right, with the
// direction marks taken out.
std::string shown(const std::string& logical) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(logical);
    // ICU calls return at once when handed a failed status, so one check after the last call
    // covers the whole chain.
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(text.length(), 0, &status);
    // The paragraph level is forced to right-to-left, not taken from the first strong letter, so a
    // line that starts with a Latin name is still laid out as Arabic. The bidi object keeps a
    // pointer into text's buffer, so text has to stay alive and unchanged until ubidi_close.
    ubidi_setPara(bidi, text.getBuffer(), text.length(), UBIDI_RTL, nullptr, &status);
    // Mirroring swaps characters and removing controls drops them, so the output needs no more
    // room than the input. The extra 8 keeps the buffer from being empty for an empty line.
    std::vector<UChar> out(static_cast<std::size_t>(text.length()) * 2 + 8);
    const int32_t n = ubidi_writeReordered(bidi, out.data(), static_cast<int32_t>(out.size()),
                                           UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    ubidi_close(bidi);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::string visual;
    icu::UnicodeString(out.data(), n).toUTF8String(visual);
    return visual;
}

// Looks for the name as one unbroken piece in the visual order. Without isolation the dot of
// ".venv" is neutral, takes the Arabic direction and lands on the other side of the word, so the
// search would fail.
TEST(Format, NamesReadInTheirOwnOrderInsideAnArabicLine) {
    L::ScopedLanguageForTesting arabic(true);
    // Leading dots, a leading slash and a trailing digit would otherwise take
    // the sentence's direction and show on the wrong side of the name.
    for (const std::string name : {".venv", ".next", "node_modules/.cache", "/home/a/shop 2", "build."}) {
        SCOPED_TRACE(name);
        const std::string line = L::format("Move {name} to the Trash.", "انقل {name} إلى سلة المهملات.", {{"name", L::name(name)}});
        EXPECT_NE(shown(line).find(name), std::string::npos) << shown(line);
    }
    // The Arabic guard is still alive here; the newer guard decides until the scope ends. The
    // Arabic template is empty because English doesn't use it.
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(L::format("Move {name} to the Trash.", "", {{"name", L::name(".venv")}}), "Move .venv to the Trash.");
}

TEST(Format, ANameOnItsOwnIsIsolatedOnlyInArabic) {
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "arabic" : "english");
        L::ScopedLanguageForTesting language(arabic);
        const std::string command = L::isolate("./gradlew build");
        EXPECT_EQ(command, arabic ? "\u2068./gradlew build\u2069" : "./gradlew build");
        // An empty name gets no marks in either language, so an empty value never turns into a
        // pair of invisible characters.
        EXPECT_EQ(L::isolate(""), "");
        if (arabic) {
            // The exact marks are compared above; this checks their effect, that the leading "./"
            // stays on the left of the command.
            EXPECT_NE(shown(command).find("./gradlew build"), std::string::npos) << shown(command);
        }
    }
}

TEST(Format, PlainTextHasNoDirectionMarksAndKeepsEverythingElse) {
    L::ScopedLanguageForTesting arabic(true);
    const std::string line = L::format("Comes back with {command}", "يعود بالأمر {command}", {{"command", L::name("./gradlew build")}});
    EXPECT_EQ(L::plain(line), "يعود بالأمر ./gradlew build");
    // Neighbours of the marks in UTF-8 (an ellipsis, a superscript zero) and
    // every isolate kind go or stay as they should.
    EXPECT_EQ(L::plain("\u2066a\u2067b\u2068c\u2069 \u2026 \u2070"), "abc \u2026 \u2070");
    // An opening mark without its closing one is removed too, so a text cut in the middle of a
    // name leaves no stray mark.
    EXPECT_EQ(L::plain("\u2068.venv"), ".venv");
}

TEST(Format, AMissingValueShowsThePlaceholder) {
    L::ScopedLanguageForTesting english(false);
    // Shows three ways to have no value: {b} has no such key, {2} is past the only numbered value,
    // which is {0}, and the last brace never closes. Each is copied as written, and the unused "y"
    // is ignored.
    EXPECT_EQ(L::format("{a} and {b} and {2} and {", "", {{"a", L::name("x")}, L::name("y")}), "x and {b} and {2} and {");
    // One value can fill its placeholder more than once.
    EXPECT_EQ(L::format("{0}{0}", "", {L::word("7")}), "77");
}

}  // namespace

namespace {

TEST(SystemError, OwnWordsInBothLanguagesAndANumberOtherwise) {
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(L::systemError(ENOSPC), "the disk is full");
        // A code without words of its own falls back to its number, which takes Arabic digits in
        // the Arabic sentence below.
        EXPECT_EQ(L::systemError(99999), "system error 99999");
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(L::systemError(ENOSPC), "القرص ممتلئ");
    EXPECT_EQ(L::systemError(99999), "خطأ في النظام رقم ٩٩٩٩٩");
    // The reason is already a translated text, so it goes in as a word and gets no marks. The path
    // goes in as a name, which keeps its 2 and its own direction.
    EXPECT_EQ(L::format("تعذّرت قراءة {path}: {reason}", "تعذّرت قراءة {path}: {reason}",
                        {{"path", L::name("/home/a/shop 2")}, {"reason", L::word(L::systemError(ENOENT))}}),
              "تعذّرت قراءة \u2068/home/a/shop 2\u2069: غير موجود");
}

}  // namespace
