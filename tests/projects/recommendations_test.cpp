/*
 * Checks the Recommendation value type: conversions between its enums and their raw values, risk
 * labels in two languages, equality, and the order that sort gives a list. Sorting puts lower risk
 * first, then more bytes first, and leaves items with equal keys in the order they came in. The
 * sorting tests build short items with one helper and compare lists by title with the other.
 */
#include "projects/Recommendation.h"

#include "language/L.h"

#include <gtest/gtest.h>

namespace {

using Kind = Recommendation::Kind;
using Risk = Recommendation::Risk;

// Fields not named here keep their defaults. Designated initialisers must follow the declaration
// order of the struct, so reordering its members breaks this line.
Recommendation make(std::string title, std::int64_t bytes, Risk risk, Kind kind = Kind::dataFile) {
    return Recommendation{.kind = kind, .title = std::move(title), .bytes = bytes, .risk = risk};
}

// A title stands for its whole item, so the items of one case need different titles for a swap to
// show.
std::vector<std::string> titles(const std::vector<Recommendation>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.title);
    return out;
}

TEST(RecommendationKind, RawValuesRoundTripAndAreCaseSensitive) {
    // Row order is part of the test: row i is compared with allKinds()[i], so a new kind needs its
    // row at the same position.
    const std::vector<std::pair<Kind, std::string>> table = {
        {Kind::project, "project"},         {Kind::duplicate, "duplicate"},
        {Kind::branch, "branch"},           {Kind::buildOutput, "buildOutput"},
        {Kind::dataFile, "dataFile"},       {Kind::largeFile, "largeFile"},
        {Kind::unusedSource, "unusedSource"}, {Kind::history, "history"},
    };
    // Fatal on purpose: the loop indexes allKinds() by table position and would read past the end
    // of a shorter list.
    ASSERT_EQ(Recommendation::allKinds().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [kind, raw] = table[i];
        EXPECT_EQ(Recommendation::allKinds()[i], kind) << raw;  // declaration order
        EXPECT_EQ(Recommendation::rawValue(kind), raw);
        EXPECT_EQ(Recommendation::kindFromRaw(raw), kind) << raw;
    }
    // Near misses in case, underscores, outer spaces and a bare prefix: the lookup neither trims,
    // folds case nor completes a name.
    for (const char* wrong : {"Project", "PROJECT", "buildoutput", "build_output", "", " project",
                              "project ", "largefile", "unused"})
        EXPECT_EQ(Recommendation::kindFromRaw(wrong), std::nullopt) << '"' << wrong << '"';
}

TEST(RecommendationRisk, RawValuesAndOrder) {
    EXPECT_EQ(Recommendation::rawValue(Risk::low), 0);
    EXPECT_EQ(Recommendation::rawValue(Risk::check), 1);
    EXPECT_EQ(Recommendation::riskFromRaw(0), Risk::low);
    EXPECT_EQ(Recommendation::riskFromRaw(1), Risk::check);
    for (int wrong : {-1, 2, 3, 100}) EXPECT_EQ(Recommendation::riskFromRaw(wrong), std::nullopt) << wrong;
    EXPECT_LT(Risk::low, Risk::check);
    EXPECT_LE(Risk::low, Risk::low);
    EXPECT_GT(Risk::check, Risk::low);
    EXPECT_GE(Risk::check, Risk::check);
    EXPECT_FALSE(Risk::check < Risk::low);
}

TEST(RecommendationRisk, LabelsInBothLanguages) {
    {
        // The inner block destroys the English setting before the Arabic one is made, so the two
        // never overlap.
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(Recommendation::label(Risk::low), "Low risk");
        EXPECT_EQ(Recommendation::label(Risk::check), "Check first");
    }
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(Recommendation::label(Risk::low), "خطر منخفض");
    EXPECT_EQ(Recommendation::label(Risk::check), "تحقّق أولًا");
}

TEST(Recommendation, EqualityLooksAtEveryField) {
    const Recommendation base{Kind::branch, "t", "d", {"e1", "e2"}, {"p"}, 5, Risk::check, "a"};
    EXPECT_EQ(base, base);
    // Each copy differs from base in exactly one field, so a comparison that skipped a field fails
    // at that index.
    std::vector<Recommendation> changed(8, base);
    changed[0].kind = Kind::history;
    changed[1].title = "T";
    changed[2].detail = "D";
    changed[3].evidence = {"e2", "e1"};  // order matters
    changed[4].paths = {"p", ""};
    changed[5].bytes = 6;
    changed[6].risk = Risk::low;
    changed[7].action = "A";
    for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(changed[i], base) << i;
}

struct SortCase {
    const char* name;
    std::vector<Recommendation> input;
    std::vector<std::string> expected;
};

TEST(RecommendationSort, RiskFirstThenLargestThenProductionOrder) {
    const std::int64_t MB = 1'000'000;
    // In "mixed" the four low items lead with 9, 1, 0 and 0 bytes, l0a before l0b as entered; then
    // come the check items with 9, 9 and 0, c9 before c9b.
    const std::vector<SortCase> cases = {
        {"low of zero bytes before check of any size",
         {make("big check", 900 * MB, Risk::check), make("empty low", 0, Risk::low)},
         {"empty low", "big check"}},
        {"larger first within a risk",
         {make("5 MB", 5 * MB, Risk::check), make("20 MB", 20 * MB, Risk::check)},
         {"20 MB", "5 MB"}},
        {"equal keys keep production order",
         {make("branch a", 0, Risk::low, Kind::branch), make("branch b", 0, Risk::low, Kind::branch),
          make("branch c", 0, Risk::low, Kind::branch)},
         {"branch a", "branch b", "branch c"}},
        {"mixed",
         {make("c0", 0, Risk::check, Kind::branch), make("l1", 1, Risk::low),
          make("c9", 9, Risk::check), make("l0a", 0, Risk::low, Kind::branch),
          make("l9", 9, Risk::low), make("l0b", 0, Risk::low, Kind::branch),
          make("c9b", 9, Risk::check)},
         {"l9", "l1", "l0a", "l0b", "c9", "c9b", "c0"}},
        {"empty list", {}, {}},
    };
    // Taken by value because sort works in place and the table is const.
    for (auto c : cases) {
        Recommendation::sort(c.input);
        EXPECT_EQ(titles(c.input), c.expected) << c.name;
    }
}

TEST(RecommendationSort, StableOverManyEqualKeys) {
    // Enough elements that an unstable sort would very likely reorder them.
    std::vector<Recommendation> list;
    // Parity picks the risk and divisibility by 3 the size, which makes four key groups of at
    // least 33 items: 0 is low with 7 bytes, 1 check with 0, 2 low with 0, 3 check with 7.
    for (int i = 0; i < 200; ++i)
        list.push_back(make(std::to_string(i), i % 3 == 0 ? 7 : 0, i % 2 ? Risk::check : Risk::low));
    Recommendation::sort(list);
    std::vector<int> order;
    // The title is the item's starting position, so within a group these numbers must rise.
    for (const auto& r : list) order.push_back(std::stoi(r.title));
    for (std::size_t i = 1; i < list.size(); ++i) {
        const auto& a = list[i - 1];
        const auto& b = list[i];
        ASSERT_LE(a.risk, b.risk);
        if (a.risk == b.risk) {
            ASSERT_GE(a.bytes, b.bytes);
            if (a.bytes == b.bytes) {
                ASSERT_LT(order[i - 1], order[i]);
            }
        }
    }
}

}  // namespace
