#include "language/L.h"
#include "language/OTLanguage.h"

#include <gtest/gtest.h>

namespace {

struct DigitsCase {
    const char* input;
    const char* arabic;  // expected in an Arabic process
};

// Arabic-Indic digits are U+0660..U+0669; ٫ U+066B, ٬ U+066C, ٪ U+066A.
const DigitsCase cases[] = {
    {"50%", "٥٠٪"},
    {"1.5", "١٫٥"},
    {"1,234", "١٬٢٣٤"},
    {"1,000,000", "١٬٠٠٠٬٠٠٠"},
    {"2.5%", "٢٫٥٪"},
    {"(3)", "(٣)"},
    {"3.", "٣."},                      // the stop is not part of the run
    {"3,", "٣,"},
    {"1..5", "١..٥"},                 // two runs
    {"50 %", "٥٠ %"},                 // a spaced % stays
    {"x64", "x64"},
    {"H2O", "H2O"},
    {"@2x", "@2x"},
    {"#3", "#3"},
    {"_1", "_1"},
    {"~2", "~2"},
    {"a\\2", "a\\2"},
    {"10:30", "10:30"},
    {"3/4", "3/4"},
    {"-5", "-5"},
    {"2024-05-01", "2024-05-01"},
    {"v.2", "v.2"},
    {"ص.2", "ص.2"},                   // a letter of any script before the stop
    {"example://x?id=5", "example://x?id=5"},
    {"www.x.com?p=5", "www.x.com?p=5"},
    {"--depth=1", "--depth=1"},
    {"--depth 1", "--depth 1"},
    {"--depth  1 then 2", "--depth  1 then ٢"},
    {"٣ ملفات", "٣ ملفات"},
    {"حذف 3 ملفات", "حذف ٣ ملفات"},
    {"3ملفات", "٣ملفات"},             // Arabic letters touching the run leave it to be converted
    {"x64 and 64", "x64 and ٦٤"},
    {"1.5.6", "1.5.6"},               // a version, never a number
    {"192.168.0.1", "192.168.0.1"},
    {"نسخة 14.2.1 متاحة", "نسخة 14.2.1 متاحة"},
    {"1\u0301", "1\u0301"},           // a digit with a combining mark is not a plain digit
    {"1\uFE0F\u20E3 2", "1\uFE0F\u20E3 ٢"},  // keycap stays whole
    {"\xff 5", "\xff ٥"},             // bytes that are not UTF-8 are copied as they are
    {"", ""},
    {"بلا أرقام", "بلا أرقام"},
};

TEST(Digits, ArabicTable) {
    L::ScopedLanguageForTesting arabic(true);
    for (const auto& c : cases) {
        EXPECT_EQ(OTLanguage::digits(c.input), c.arabic) << "input: " << c.input;
        EXPECT_EQ(L::digits(c.input), c.arabic) << "input: " << c.input;
    }
}

TEST(Digits, EnglishLeavesEveryTextAlone) {
    L::ScopedLanguageForTesting english(false);
    for (const auto& c : cases) EXPECT_EQ(OTLanguage::digits(c.input), c.input);
}

TEST(Digits, TextPicksThePairAndConvertsOnlyArabic) {
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(L::t("3 files", "3 ملفات"), "3 files");
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(L::t("3 files", "3 ملفات"), "٣ ملفات");
    EXPECT_EQ(L::t("Open ~/Projects/app2", "افتح ~/Projects/app2"), "افتح ~/Projects/app2");
}

TEST(Digits, LongTextWithManyRunsIsConvertedWhole) {
    L::ScopedLanguageForTesting arabic(true);
    std::string input, expected;
    for (int i = 0; i < 2000; ++i) {
        input += "ب7";
        expected += "ب٧";
    }
    EXPECT_EQ(OTLanguage::digits(input), expected);
}

}  // namespace
