#include "language/L.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct Case {
    const char* name;
    bool arabic;
    std::string expected;
};

std::string sample() {
    return L::format("Put “{name}” back on {branch} ({0} of {1}).", "أعِد «{name}» إلى {branch} ({0} من {1}).",
                     {{"name", L::name("shop 2")}, {"branch", L::name("release-3")}, L::number(2), L::word("5")});
}

TEST(Format, EachLanguageKeepsItsOrderAndNamesKeepTheirDigits) {
    const Case cases[] = {
        {"english", false, "Put “shop 2” back on release-3 (2 of 5)."},
        // The name and the branch keep "2" and "3"; the count and the fixed
        // word take Arabic-Indic digits.
        {"arabic", true, "أعِد «shop 2» إلى release-3 (٢ من ٥)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L::ScopedLanguageForTesting language(c.arabic);
        EXPECT_EQ(sample(), c.expected);
    }
}

TEST(Format, FixedWordsFollowTheLanguageAndBracesCanBeWritten) {
    const Case cases[] = {
        {"english", false, "Keep 30 days of {history} in 1.5.6 at 192.168.0.1"},
        {"arabic", true, "احفظ ٣٠ يومًا من {history} في 1.5.6 عند 192.168.0.1"},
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

TEST(Format, AMissingValueShowsThePlaceholder) {
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(L::format("{a} and {b} and {2} and {", "", {{"a", L::name("x")}, L::name("y")}), "x and {b} and {2} and {");
    EXPECT_EQ(L::format("{0}{0}", "", {L::word("7")}), "77");
}

}  // namespace

namespace {

TEST(SystemError, OwnWordsInBothLanguagesAndANumberOtherwise) {
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(L::systemError(ENOSPC), "the disk is full");
        EXPECT_EQ(L::systemError(99999), "system error 99999");
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(L::systemError(ENOSPC), "القرص ممتلئ");
    EXPECT_EQ(L::systemError(99999), "خطأ في النظام رقم ٩٩٩٩٩");
    EXPECT_EQ(L::format("تعذّرت قراءة {path}: {reason}", "تعذّرت قراءة {path}: {reason}",
                        {{"path", L::name("/home/a/shop 2")}, {"reason", L::word(L::systemError(ENOENT))}}),
              "تعذّرت قراءة /home/a/shop 2: غير موجود");
}

}  // namespace
