/*
 * Checks how an update feed is read and judged: decoding its JSON, comparing the offered version
 * and build with the running ones, choosing the feed address, and checking an archive's digest and
 * signature. The wider rules are tables of rows run through one function, with the row named in
 * the trace so that a failure points at its input. The tests share no state. Those that need
 * settings open a Defaults store inside their own TempDir, and signing keys are made within the
 * test that uses them.
 */
#include "app/shell/UpdateFeed.h"

#include "platform/Defaults.h"
#include "platform/Digest.h"
#include "testing/TempDir.h"
#include "testing/UpdateSite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using update::decodeFeed;

// The build comes in as a JSON integer and must come out as the text "58", because isNewer takes
// builds as strings. The unknown key "extra" must not spoil the document. The digest stays "AB12"
// as written, since letter case is dealt with when digests are compared.
TEST(UpdateFeed, DecodesEveryFieldAndTakesAnIntegerBuildAsItsText) {
    auto feed = decodeFeed(R"({"version": "2.1", "build": 58, "url": "https://ostrel.com/zoru.zip",
                              "sha256": "AB12", "notes": "Faster scans.", "signature": "c2ln", "extra": [1]})");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->version, "2.1");
    EXPECT_EQ(feed->build, "58");
    EXPECT_EQ(feed->url, "https://ostrel.com/zoru.zip");
    EXPECT_EQ(feed->sha256, "AB12");
    EXPECT_EQ(feed->notes, "Faster scans.");
    EXPECT_EQ(feed->signature, "c2ln");
}

// The fields differ in strictness. A missing version or sha256, or a wrong type in version, url,
// notes or signature, refuses the whole document, while a build of a wrong type such as 5.5 merely
// reads as none. A null in build, url or notes counts as absent.
TEST(UpdateFeed, KeepsOrRefusesEachDocumentByItsRule) {
    struct Row {
        const char* name;
        const char* document;
        bool valid;
        // Compared only where the document is valid, so in the refused rows it is just a filler.
        std::optional<std::string> build;
    };
    const Row rows[] = {
        {"build as text", R"({"version":"1","sha256":"a","build":"57b"})", true, "57b"},
        {"build of another type is none", R"({"version":"1","sha256":"a","build":5.5})", true, std::nullopt},
        {"build null", R"({"version":"1","sha256":"a","build":null})", true, std::nullopt},
        {"url and notes null", R"({"version":"1","sha256":"a","url":null,"notes":null})", true, std::nullopt},
        {"no sha256", R"({"version":"1"})", false, std::nullopt},
        {"no version", R"({"sha256":"a"})", false, std::nullopt},
        {"version a number", R"({"version":1,"sha256":"a"})", false, std::nullopt},
        {"url a number", R"({"version":"1","sha256":"a","url":3})", false, std::nullopt},
        {"notes an object", R"({"version":"1","sha256":"a","notes":{}})", false, std::nullopt},
        {"signature a list", R"({"version":"1","sha256":"a","signature":[]})", false, std::nullopt},
        {"not an object", R"(["version"])", false, std::nullopt},
        {"not JSON", "<html>404</html>", false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto feed = decodeFeed(row.document);
        // An ASSERT here ends the whole test at the first row with the wrong validity, so the rows
        // after it don't run.
        ASSERT_EQ(feed.has_value(), row.valid);
        if (feed) {
            EXPECT_EQ(feed->build, row.build);
        }
    }
}

// The version decides first and the build only breaks a tie: 1.9 with build 999 is not newer than
// 1.10 with build 1, because 9 is less than 10, yet 2.0 with build 58 beats 2.0 with build 57.
TEST(UpdateFeed, IsNewerComparesNumbersByValueThenTheBuild) {
    struct Row {
        const char* name;
        const char* version;
        // An offer may come without a build. It then can't win a tie, so equal versions give
        // false.
        std::optional<std::string> build;
        const char* thanVersion;
        const char* thanBuild;
        bool newer;
    };
    // Number parts may have any length. 99999999999999999999 is about 1e20, past the unsigned
    // 64-bit limit of about 1.8e19, so turning the parts into machine integers would overflow and
    // lose the difference of one.
    const Row rows[] = {
        {"1.10 after 1.9", "1.10", std::nullopt, "1.9", "100", true},
        {"1.9 before 1.10", "1.9", "999", "1.10", "1", false},
        {"lower version", "1.0", std::nullopt, "1.2", "0", false},
        {"same version, higher build", "2.0", "58", "2.0", "57", true},
        {"same version, same build", "2.0", "57", "2.0", "57", false},
        {"same version, no build against 57", "2.0", std::nullopt, "2.0", "57", false},
        {"leading zeros are the same number", "1.01", std::nullopt, "1.1", "0", false},
        {"longer version with more parts", "1.2.1", std::nullopt, "1.2", "0", true},
        {"letter case counts", "1.0b", std::nullopt, "1.0B", "0", true},
        {"big numbers beyond 64 bits", "1.99999999999999999999", std::nullopt, "1.99999999999999999998", "0", true},
        // Versions as people write them: a trailing ".0" changes nothing, a
        // pre-release comes before its release, and equal versions leave it
        // to the build.
        {"1.5.0 is 1.5", "1.5.0", "57", "1.5", "57", false},
        {"1.5.0 is 1.5, whatever its build", "1.5.0", std::nullopt, "1.5", "57", false},
        {"1.5.0 with a higher build", "1.5.0", "58", "1.5", "57", true},
        {"1.5 is 1.5.0.0", "1.5", "58", "1.5.0.0", "57", true},
        {"a pre-release below its release", "1.5-beta", "999", "1.5", "57", false},
        {"a pre-release with no dash below its release", "1.5rc1", "999", "1.5", "57", false},
        {"a pre-release of 1.5.0 below 1.5", "1.5.0-beta", "999", "1.5", "57", false},
        {"a release above its pre-release", "1.5", "1", "1.5-beta", "57", true},
        {"a pre-release above the release before", "1.6-beta", "1", "1.5", "57", true},
        {"a pre-release above the one before", "1.5-beta.2", "1", "1.5-beta.1", "57", true},
        {"pre-releases by the value of their numbers", "1.5-beta.10", "1", "1.5-beta.9", "57", true},
        {"rc after beta", "1.5-rc.1", "1", "1.5-beta.3", "57", true},
        {"the same pre-release with a higher build", "1.5-beta", "58", "1.5-beta", "57", true},
        {"build metadata is no part of the version", "1.5+abc", "57", "1.5", "57", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The offered version and build go first and the running ones second; swapped, the answer
        // would turn round.
        EXPECT_EQ(update::isNewer(row.version, row.build, row.thanVersion, row.thanBuild), row.newer);
    }
}

TEST(UpdateFeed, OnlyPlainHttpToThisComputerCountsAsLocal) {
    struct Row {
        const char* url;
        bool local;
    };
    const Row rows[] = {
        {"http://127.0.0.1:8123/updates/zoru.json", true},
        {"http://localhost/feed.json", true},
        {"http://[::1]:9000/feed.json", true},
        {"http://127.0.0.1", true},
        {"https://127.0.0.1/feed.json", false},
        {"HTTP://127.0.0.1/feed.json", false},
        {"http://127.0.0.1.evil.example/feed.json", false},
        {"http://127.0.0.1@evil.example/feed.json", false},
        {"http://evil.example/127.0.0.1", false},
        {"http://localhost:80x/feed.json", false},
        {"http://10.0.0.1/feed.json", false},
        {"file:///tmp/feed.json", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(update::isLocal(row.url), row.local);
    }
}

TEST(UpdateFeed, TheFeedAddressTakesALocalOverrideOnly) {
    EXPECT_EQ(update::feedURL(std::nullopt, "https://ostrel.com"), "https://ostrel.com/updates/zoru.json");
    EXPECT_EQ(update::feedURL(std::string("http://127.0.0.1:4000/f.json"), "https://ostrel.com"),
              "http://127.0.0.1:4000/f.json");
    // Two rules meet here: an override that isn't local is dropped, and the slash at the end of
    // the site address doesn't become a double slash in the result.
    EXPECT_EQ(update::feedURL(std::string("https://elsewhere.example/f.json"), "https://ostrel.com/"),
              "https://ostrel.com/updates/zoru.json");

    testing_support::TempDir dir;
    // The one-argument feedURL takes the override from a settings store, so the test gives it a
    // store in a temporary folder.
    platform::Defaults defaults("com.ostrel.zoru", dir.path());
    ASSERT_TRUE(defaults.set(update::feedOverrideKey, "http://localhost:5000/feed.json"));
    EXPECT_EQ(update::feedURL(defaults), "http://localhost:5000/feed.json");
}

TEST(UpdateFeed, TheDigestMatchesInEitherLetterCase) {
    std::string digest = platform::sha256Hex("archive");
    std::string upper = digest;
    // The cast to unsigned char is needed because toupper is undefined for negative values. Digits
    // pass through unchanged; only the letters a to f differ between the two digests.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(update::matches("archive", digest));
    EXPECT_TRUE(update::matches("archive", upper));
    EXPECT_FALSE(update::matches("archive!", digest));
    // An empty digest matches nothing, so a feed with an empty sha256 can't pass as one without a
    // check.
    EXPECT_FALSE(update::matches("archive", ""));
}

// The first call is the good case and each later one changes a single thing: the key, the bytes,
// the signer or the form of an input. Text that isn't base64, an empty signature and an empty key
// all give false, not an error.
TEST(UpdateFeed, ASignatureCountsOnlyFromTheKeyOverTheSameBytes) {
    testing_support::SigningKey maker, stranger;
    std::string archive = "the update's bytes";
    std::string signature = maker.sign(archive);
    EXPECT_TRUE(update::isSigned(archive, signature, maker.publicKey()));
    EXPECT_FALSE(update::isSigned(archive, signature, stranger.publicKey()));
    EXPECT_FALSE(update::isSigned(archive + " ", signature, maker.publicKey()));
    EXPECT_FALSE(update::isSigned(archive, stranger.sign(archive), maker.publicKey()));
    EXPECT_FALSE(update::isSigned(archive, "not base64!", maker.publicKey()));
    EXPECT_FALSE(update::isSigned(archive, "", maker.publicKey()));
    EXPECT_FALSE(update::isSigned(archive, signature, ""));
}

TEST(UpdateFeed, TheMakerKeyIsTheSettingWhenItHoldsAKeyElseTheBuiltInOne) {
    testing_support::TempDir dir;
    platform::Defaults defaults("com.ostrel.zoru", dir.path());
    EXPECT_EQ(update::makerKey(defaults), update::builtInMakerKey());
    EXPECT_EQ(update::builtInMakerKey().size(), 32u);
    // The store accepts this value, yet it doesn't count as a key. Whether to fall back is
    // therefore decided when the setting is read, not when it is written.
    ASSERT_TRUE(defaults.set(update::makerKeyKey, "c2hvcnQ="));
    EXPECT_EQ(update::makerKey(defaults), update::builtInMakerKey());
    testing_support::SigningKey key;
    ASSERT_TRUE(defaults.set(update::makerKeyKey, key.publicKeyBase64()));
    // The setting holds the key as base64 text, while makerKey returns the decoded bytes.
    EXPECT_EQ(update::makerKey(defaults), key.publicKey());
}

}  // namespace
