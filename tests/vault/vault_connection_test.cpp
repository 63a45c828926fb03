/*
 * Exercises the handshake by which an app gains a connection to the vault app, and how that
 * connection is then kept, used and lost. A destination issues a link holding a public key and a
 * nonce; the helper answer() plays the vault app and seals a JSON grant to that key; handle()
 * takes the reply, connects and stores the grant text under the app's name. Operations then run
 * through perform() or the named calls, where a 401 ends the connection. The tests share no state:
 * they build their own destinations and stores, and most run without a network, while the last one
 * talks to a loopback service.
 */
#include "vault/VaultConnection.h"

#include "platform/SecretStore.h"
#include "testing/TempDir.h"
#include "testing/VaultAppGrant.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/VaultCrypto.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <sstream>

namespace {

using nlohmann::json;
using testing_support::grantReplyUrl;
using testing_support::sealGrant;
using testing_support::vaultGrant;

// Gives a new, empty store on each call. Tests that inspect what was kept hold on to the shared
// pointer, so they see the same saved map that the destination writes to.
std::shared_ptr<MemoryGrantStore> memoryStore() { return std::make_shared<MemoryGrantStore>(); }

// The vault app's answer to a connect link: reads the request, makes a grant
// echoing its nonce, lets the test spoil it, seals it to the request's key.
struct VaultApp {
    // The JSON exactly as it was before sealing, so a test can compare it byte for byte with what
    // the store holds.
    std::string grantText;
    // The URL to pass to handle(). Both fields stay empty when the link could not be read.
    std::string reply;
};

// The edit runs on the parsed grant before it is dumped, so a spoiled grant is still properly
// sealed and reaches the checks behind the seal. The sealing app is separate from the space named
// in the grant, which lets a test make the two disagree.
VaultApp answer(const std::string& link, const std::function<void(json&)>& edit = {},
                std::string_view sealingApp = "zoru") {
    auto request = VaultConnectRequest::fromLink(link);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. The explicit return on the next line keeps the missing request from being
    // dereferenced.
    EXPECT_TRUE(request.has_value()) << link;
    if (!request) return {};
    json grant = vaultGrant(request->nonce);
    if (edit) edit(grant);
    VaultApp app;
    app.grantText = grant.dump();
    app.reply = grantReplyUrl(request->replyScheme, sealGrant(app.grantText, request->publicKey, sealingApp));
    return app;
}

// Decodes "%XX" and copies everything else, so a "+" stays a plus and does not become a blank. An
// escape cut short at the end is copied as it stands: "%2B" decodes to "+", while "%2" remains
// "%2". Two characters with no leading hex digit make std::stoi throw.
std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The status counts only for server errors, so a check for that kind must pass the expected code;
// with the default of 0 it would match only a server error of status 0. An error that is not a
// vault error gives false.
bool isVaultError(const platform::Error& error, VaultError::Case kind, int status = 0) {
    auto vault = VaultError::from(error);
    return vault && vault->kind() == kind && (kind != VaultError::Case::server || vault->status() == status);
}

// ---- The connect link ----------------------------------------------------------

TEST(VaultConnectLink, HasTheExactFormWithAFreshKeyAndNonceEachTime) {
    VaultDestination destination("zoru", "ostrel-code", memoryStore());
    std::string first = destination.connectLink();
    std::string second = destination.connectLink();

    // The pattern fixes the order of the items as well as their values. Its two groups capture the
    // key and the nonce still percent-encoded, each running up to the next "&".
    std::regex form("^ostrel-vault://connect\\?app=zoru&reply=ostrel-code&key=([^&]+)&nonce=([^&]+)$");
    std::smatch a, b;
    // The matches point into the strings they were made from, so both links are named variables
    // that outlive a and b.
    ASSERT_TRUE(std::regex_match(first, a, form)) << first;
    ASSERT_TRUE(std::regex_match(second, b, form)) << second;

    auto key = VaultCrypto::base64Decode(percentDecode(a[1]));
    auto nonceText = percentDecode(a[2]);
    auto nonce = VaultCrypto::base64Decode(nonceText);
    ASSERT_TRUE(key && nonce);
    EXPECT_EQ(key->size(), 32u);
    // Sixteen bytes make five full groups of three and one byte over, hence six groups of four
    // characters, 24 with the padding.
    EXPECT_EQ(nonceText.size(), 24u);
    EXPECT_EQ(nonce->size(), 16u);
    EXPECT_NE(a[1], b[1]);
    EXPECT_NE(a[2], b[2]);
}

TEST(VaultConnectLink, EncodesThePlusOfBase64SoNoReaderTakesItForABlank) {
    VaultDestination destination("zoru", "ostrel-code", memoryStore());
    // Base64 of random bytes holds a "+" in most links; try until one does.
    for (int tries = 0; tries < 200; ++tries) {
        std::string link = destination.connectLink();
        auto request = VaultConnectRequest::fromLink(link);
        ASSERT_TRUE(request);
        std::string keyText = VaultCrypto::base64Encode(request->publicKey.raw);
        std::string both = keyText + request->nonce;
        // A link without a plus proves nothing about its encoding, so it is skipped and a new one
        // drawn.
        if (both.find('+') == std::string::npos) continue;
        // The raw sign must be gone and its escape present; checking only the first would also
        // pass if the character had been dropped.
        EXPECT_EQ(link.find('+'), std::string::npos) << link;
        EXPECT_NE(link.find("%2B"), std::string::npos) << link;
        return;
    }
    FAIL() << "no link with a plus in 200 tries";
}

TEST(VaultConnectRequest, KeepsItsFourValuesThroughTheLink) {
    auto key = VaultCrypto::X25519PrivateKey::generate().publicKey();
    // The nonce is chosen to hold characters with a meaning in a query. Left unescaped, its "&x"
    // would begin a new item and the nonce would come back cut short.
    VaultConnectRequest request{"zoru", "ostrel-code", key, "n+/=nonce&x"};
    auto back = VaultConnectRequest::fromLink(request.link());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->app, "zoru");
    EXPECT_EQ(back->replyScheme, "ostrel-code");
    EXPECT_EQ(back->publicKey, key);
    EXPECT_EQ(back->nonce, "n+/=nonce&x");
}

TEST(VaultConnectRequest, RefusesLinksThatAreNotSound) {
    std::string key = VaultCrypto::base64Encode(VaultCrypto::X25519PrivateKey::generate().publicKey().raw);
    // Valid Base64 of one byte less and one byte more than the 32 a key has, so that only the
    // length can be the reason for refusal.
    std::string key31 = VaultCrypto::base64Encode(VaultCrypto::randomBytes(31));
    std::string key33 = VaultCrypto::base64Encode(VaultCrypto::randomBytes(33));
    // Joins the parts without escaping, so each case controls the exact text that fromLink()
    // reads. The "=" that pads a 32-byte key therefore arrives raw.
    auto link = [&](std::string head, std::string app, std::string reply, std::string k, std::string nonce) {
        return head + "?app=" + app + "&reply=" + reply + "&key=" + k + "&nonce=" + nonce;
    };
    std::string good = "ostrel-vault://connect";
    // The base link must be accepted first. Each case below departs from it in one point, so a
    // refusal can be put down to that point and not to a mistake in the common parts.
    ASSERT_TRUE(VaultConnectRequest::fromLink(link(good, "zoru", "ostrel-code", key, "abc")));
    ASSERT_TRUE(VaultConnectRequest::fromLink(link(good, "git", "ostrel-code", key, "abc")));

    const std::vector<std::pair<std::string, std::string>> cases{
        {"scheme with capitals", link("Ostrel-vault://connect", "zoru", "ostrel-code", key, "abc")},
        {"other host", link("ostrel-vault://Connect", "zoru", "ostrel-code", key, "abc")},
        {"reply with capitals", link(good, "zoru", "ostrel-Code", key, "abc")},
        {"reply with digits", link(good, "zoru", "ostrel-code2", key, "abc")},
        {"reply with other prefix", link(good, "zoru", "other-code", key, "abc")},
        {"reply prefix only", link(good, "zoru", "ostrel-", key, "abc")},
        {"app outside the family", link(good, "zora", "ostrel-code", key, "abc")},
        {"empty nonce", link(good, "zoru", "ostrel-code", key, "")},
        {"key of 31 bytes", link(good, "zoru", "ostrel-code", key31, "abc")},
        {"key of 33 bytes", link(good, "zoru", "ostrel-code", key33, "abc")},
        {"key not Base64", link(good, "zoru", "ostrel-code", "not*base64", "abc")},
        {"no nonce", good + "?app=zoru&reply=ostrel-code&key=" + key},
        {"no app", good + "?reply=ostrel-code&key=" + key + "&nonce=abc"},
    };
    for (const auto& [name, text] : cases) EXPECT_FALSE(VaultConnectRequest::fromLink(text)) << name;
}

TEST(VaultConnectRequest, TheFirstItemOfANameCounts) {
    std::string key = VaultCrypto::base64Encode(VaultCrypto::X25519PrivateKey::generate().publicKey().raw);
    // The later "bogus" app would be refused if it counted, and the nonce shows directly which of
    // the two was taken.
    auto request = VaultConnectRequest::fromLink("ostrel-vault://connect?app=zoru&reply=ostrel-code&key=" + key +
                                                 "&nonce=first&app=bogus&nonce=second");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->nonce, "first");
    // With the order turned round the link fails: the reader does not look past a bad first app
    // for a good second one.
    EXPECT_FALSE(VaultConnectRequest::fromLink("ostrel-vault://connect?app=bogus&app=zoru&reply=ostrel-code&key=" +
                                               key + "&nonce=n"));
}

// ---- The grant reply -----------------------------------------------------------

TEST(VaultGrantReply, ConnectsKeepsTheExactBytesAndBuildsTheSpace) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    EXPECT_FALSE(destination.isConnected());

    // The server address carries a path and a closing slash, to show below that it comes through
    // unaltered.
    auto vault = answer(destination.connectLink(), [](json& grant) {
        grant["server"] = "https://vault.example.test/base/";
        grant["email"] = "sam@example.test";
        grant["extra"] = 7;  // other keys are ignored
    });
    ASSERT_TRUE(destination.handle(vault.reply));

    EXPECT_TRUE(destination.isConnected());
    // The text is kept as received and not written out again from parsed fields, so the unknown
    // "extra" key survives in the store as well.
    EXPECT_EQ(store->saved.at("zoru"), vault.grantText);
    EXPECT_EQ(destination.email(), "sam@example.test");
    auto space = destination.connectedSpace();
    ASSERT_TRUE(space);
    json grant = json::parse(vault.grantText);
    EXPECT_EQ(space->space(), "zoru");
    EXPECT_EQ(space->api().server(), "https://vault.example.test/base/");
    EXPECT_EQ(space->api().from(), "zoru");
    EXPECT_TRUE(space->api().hasToken());
    auto key = VaultCrypto::base64Decode(grant["key"].get<std::string>());
    ASSERT_TRUE(key);
    // The space must hold the key from the grant, which is a different key from the one in the
    // connect link; that one only seals the reply.
    EXPECT_EQ(space->key(), *VaultCrypto::SymmetricKey::fromBytes(*key));
}

TEST(VaultGrantReply, TheSameReplyTwiceIsRefusedTheSecondTime) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    auto vault = answer(destination.connectLink());
    ASSERT_TRUE(destination.handle(vault.reply));
    // The store is emptied so that a second save would show. Without this, writing the same bytes
    // again would look the same as not writing.
    store->saved.clear();
    EXPECT_FALSE(destination.handle(vault.reply));
    EXPECT_TRUE(store->saved.empty());
}

TEST(VaultGrantReply, WithoutAPendingRequestIsRefused) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    // A reply made for another process's request.
    VaultDestination other("zoru", "ostrel-code", memoryStore());
    auto vault = answer(other.connectLink());
    // This destination has never issued a link, so it has no request to match, although the reply
    // is well formed and sealed for the right app name.
    EXPECT_FALSE(destination.handle(vault.reply));
    EXPECT_FALSE(destination.isConnected());
    EXPECT_TRUE(store->saved.empty());
}

TEST(VaultGrantReply, AReplyToAnOlderRequestIsRefusedAndTheNewerStaysOpen) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    auto older = answer(destination.connectLink());
    // Issuing a second link replaces the first request; only the newest can be answered.
    auto newer = answer(destination.connectLink());
    // The stale reply goes in first on purpose: the acceptance that follows shows that refusing it
    // did not use up the newer request.
    EXPECT_FALSE(destination.handle(older.reply));
    EXPECT_TRUE(store->saved.empty());
    EXPECT_TRUE(destination.handle(newer.reply));
    EXPECT_EQ(store->saved.at("zoru"), newer.grantText);
}

TEST(VaultGrantReply, ARefusedReplyChangesNothingAndTheRequestStaysOpen) {
    // One way to spoil a reply. The edit changes the grant before sealing, the sealing app changes
    // whom it is sealed for, and the url function rewrites the finished reply; an empty function
    // leaves its stage alone.
    struct Case {
        std::string name;
        std::function<void(json&)> edit;
        std::string sealingApp = "zoru";
        std::function<std::string(const std::string&)> url = {};
    };
    // Replaces the first occurrence only. The text sought must be present, since
    // std::string::replace throws when handed the position of a failed find.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // The rows move from the grant's contents to the seal and then to the URL. "not an object"
    // wraps an otherwise good grant in a one-element array. "grant damaged" puts four characters
    // in front of the sealed text, which shifts its content by three bytes. "bad escape" adds to
    // the end an escape that is not hexadecimal.
    const std::vector<Case> cases{
        {"wrong nonce", [](json& g) { g["nonce"] = "AAAAAAAAAAAAAAAAAAAAAA=="; }},
        {"nonce not text", [](json& g) { g["nonce"] = 12; }},
        {"no nonce", [](json& g) { g.erase("nonce"); }},
        {"other space", [](json& g) { g["space"] = "git"; }},
        {"space in capitals", [](json& g) { g["space"] = "Zoru"; }},
        {"key of 31 bytes", [](json& g) { g["key"] = VaultCrypto::base64Encode(VaultCrypto::randomBytes(31)); }},
        {"key of 33 bytes", [](json& g) { g["key"] = VaultCrypto::base64Encode(VaultCrypto::randomBytes(33)); }},
        {"key not Base64", [](json& g) { g["key"] = "not base64"; }},
        {"server not an address", [](json& g) { g["server"] = "vault service"; }},
        {"server empty", [](json& g) { g["server"] = ""; }},
        {"no token", [](json& g) { g.erase("token"); }},
        {"token not text", [](json& g) { g["token"] = json::array(); }},
        {"not an object", [](json& g) { g = json::array({g}); }},
        {"sealed for another app", {}, "git"},
        {"scheme in other case", {}, "zoru", [&](const std::string& u) { return replace(u, "ostrel-code", "Ostrel-Code"); }},
        {"other scheme", {}, "zoru", [&](const std::string& u) { return replace(u, "ostrel-code", "ostrel-git"); }},
        {"host in other case", {}, "zoru", [&](const std::string& u) { return replace(u, "//vault", "//Vault"); }},
        {"other host", {}, "zoru", [&](const std::string& u) { return replace(u, "//vault", "//vaults"); }},
        {"no grant item", {}, "zoru", [&](const std::string& u) { return replace(u, "grant=", "grunt="); }},
        {"empty grant", {}, "zoru", [](const std::string&) { return std::string("ostrel-code://vault?grant="); }},
        {"grant damaged", {}, "zoru", [&](const std::string& u) { return replace(u, "grant=", "grant=AAAA"); }},
        {"bad escape", {}, "zoru", [](const std::string& u) { return u + "%G1"; }},
        {"no authority", {}, "zoru", [&](const std::string& u) { return replace(u, "://", ":"); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A new store and destination for each case keep the successful connection at the end of
        // one from hiding a failure in the next.
        auto store = memoryStore();
        VaultDestination destination("zoru", "ostrel-code", store);
        // The link is kept because it is answered twice, once with the spoiled reply and once with
        // a good one. The second can only succeed if the refusal left the request's key and nonce
        // in place.
        std::string link = destination.connectLink();
        auto bad = answer(link, test.edit, test.sealingApp);
        std::string url = test.url ? test.url(bad.reply) : bad.reply;
        EXPECT_FALSE(destination.handle(url)) << url;
        EXPECT_FALSE(destination.isConnected());
        EXPECT_TRUE(store->saved.empty());
        EXPECT_TRUE(destination.handle(answer(link).reply));  // the request stayed open
    }
}

TEST(VaultGrantReply, ARefusedReplyLeavesAnEarlierConnectionAndItsGrant) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    auto first = answer(destination.connectLink());
    ASSERT_TRUE(destination.handle(first.reply));
    // This reply answers the current request and opens correctly; only the space inside it is
    // wrong. The refusal thus comes after a new handshake has begun over a working connection.
    auto bad = answer(destination.connectLink(), [](json& g) { g["space"] = "git"; });
    EXPECT_FALSE(destination.handle(bad.reply));
    EXPECT_TRUE(destination.isConnected());
    EXPECT_EQ(store->saved.at("zoru"), first.grantText);
}

TEST(VaultGrantReply, APercentEncodedGrantOpensAndTheFirstGrantItemCounts) {
    VaultDestination destination("zoru", "ostrel-code", memoryStore());
    std::string link = destination.connectLink();
    auto request = VaultConnectRequest::fromLink(link);
    ASSERT_TRUE(request);
    std::string sealed = sealGrant(vaultGrant(request->nonce).dump(), request->publicKey);
    std::string encoded;
    for (char c : sealed) {
        // Escapes the three Base64 characters that are not letters or digits. The hex digits are
        // in mixed case, "%2B" beside "%2f", since both forms must decode.
        if (c == '+') encoded += "%2B";
        else if (c == '/') encoded += "%2f";
        else if (c == '=') encoded += "%3D";
        else encoded += c;
    }
    // The first grant item is the bad one and decides the result, even though a good one follows.
    // The request stays open, which the next line relies on.
    EXPECT_FALSE(destination.handle("ostrel-code://vault?grant=AAAA&grant=" + encoded));
    // The good grant now comes first among the grant items, and the reply still opens with a slash
    // after the host, an unrelated item before it and a fragment at the end.
    EXPECT_TRUE(destination.handle("ostrel-code://vault/?other=1&grant=" + encoded + "&grant=AAAA#end"));
}

TEST(VaultGrantReply, ConnectHandsTheLinkToTheOpener) {
    VaultDestination destination("zoru", "ostrel-code", memoryStore());
    std::vector<std::string> opened;
    // The opener must have been called by the time connect() returns, as the list is checked
    // straight away.
    destination.connect([&](const std::string& url) { opened.push_back(url); });
    ASSERT_EQ(opened.size(), 1u);
    // Accepting an answer to the opened link shows that connect() registered its request just as
    // connectLink() does.
    EXPECT_TRUE(destination.handle(answer(opened[0]).reply));
}

// ---- The kept grant ------------------------------------------------------------

TEST(VaultKeptGrant, ANewLaunchConnectsUntilTheGrantIsForgotten) {
    auto store = memoryStore();
    {
        // The inner scope destroys this destination before the next is made, so the store is the
        // only way the connection can carry over.
        VaultDestination first("zoru", "ostrel-code", store);
        ASSERT_TRUE(first.handle(answer(first.connectLink(), [](json& g) { g["email"] = "a@b.test"; }).reply));
    }
    VaultDestination second("zoru", "ostrel-code", store);
    EXPECT_TRUE(second.isConnected());
    EXPECT_EQ(second.email(), "a@b.test");

    second.forget();
    EXPECT_FALSE(second.isConnected());
    EXPECT_FALSE(second.email());
    EXPECT_TRUE(store->saved.empty());
    // A further destination on the same store shows that the grant is gone for later launches too,
    // not just for the one that forgot it.
    VaultDestination third("zoru", "ostrel-code", store);
    EXPECT_FALSE(third.isConnected());
}

TEST(VaultKeptGrant, ForgetLeavesAnOpenHandshakeOpen) {
    VaultDestination destination("zoru", "ostrel-code", memoryStore());
    auto first = answer(destination.connectLink());
    ASSERT_TRUE(destination.handle(first.reply));
    // The link is issued before forget() and answered after it. Forgetting drops the kept grant
    // but must not cancel a request the user may be about to approve.
    std::string link = destination.connectLink();
    destination.forget();
    EXPECT_TRUE(destination.handle(answer(link).reply));
}

TEST(VaultKeptGrant, AKeptGrantThatFormsNoSpaceStaysKeptAndUnconnected) {
    auto store = memoryStore();
    json grant = vaultGrant("n");
    // The JSON stays valid but lacks the key, without which no space can be formed. The stored
    // text must not be deleted on that account.
    grant.erase("key");
    store->saved["zoru"] = grant.dump();
    VaultDestination destination("zoru", "ostrel-code", store);
    EXPECT_FALSE(destination.isConnected());
    EXPECT_EQ(store->saved.at("zoru"), grant.dump());

    store->saved["zoru"] = "not json";
    // A second destination is built after the stored text has changed, so the result does not
    // depend on when a destination reads its store. For text that is not JSON, email() gives an
    // empty value and does not throw.
    VaultDestination again("zoru", "ostrel-code", store);
    EXPECT_FALSE(again.isConnected());
    EXPECT_FALSE(again.email());
}

TEST(VaultKeptGrant, SpaceFromAGrantTellsNotJsonFromNotConnected) {
    // Text that cannot be parsed counts as damaged, while a readable grant that does not fit the
    // asked space counts as not connected, so callers can tell the two apart.
    auto notJson = VaultDestination::space("{", "zoru");
    ASSERT_FALSE(notJson.ok());
    EXPECT_TRUE(isVaultError(notJson.error(), VaultError::Case::damaged));
    auto otherSpace = VaultDestination::space(vaultGrant("n", "git").dump(), "zoru");
    ASSERT_FALSE(otherSpace.ok());
    EXPECT_TRUE(isVaultError(otherSpace.error(), VaultError::Case::notConnected));
    EXPECT_EQ(otherSpace.error().message, "Connect Ostrel Vault first.");
    // The grant refused above opens under its own space name, which shows that the mismatch was
    // the only reason for the refusal.
    EXPECT_TRUE(VaultDestination::space(vaultGrant("n", "git").dump(), "git").ok());
}

TEST(VaultKeptGrant, TheSecretStoreKeepsItUnderTheServiceAndTheAppName) {
    std::shared_ptr<platform::SecretStore> secrets = platform::SecretStore::memory();
    auto store = std::make_shared<SecretGrantStore>(secrets);
    EXPECT_EQ(store->service(), "com.ostrel.vault.connection");
    VaultDestination destination("zoru", "ostrel-code", store);
    auto vault = answer(destination.connectLink());
    ASSERT_TRUE(destination.handle(vault.reply));

    auto kept = secrets->load("com.ostrel.vault.connection", "zoru");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value(), vault.grantText);
    EXPECT_TRUE(VaultDestination("zoru", "ostrel-code", store).isConnected());

    destination.forget();
    kept = secrets->load("com.ostrel.vault.connection", "zoru");
    ASSERT_TRUE(kept.ok());
    // Loading a missing secret succeeds with an empty optional; an error result is reserved for a
    // store that fails.
    EXPECT_FALSE(kept.value());
}

// A secret store that cannot be reached, as when the desktop has no keyring.
class UnreachableSecrets : public platform::SecretStore {
public:
    // Reports an error and not an empty result, so the destination meets a failed read and not
    // merely a missing grant.
    platform::Result<std::optional<std::string>> load(const std::string&, const std::string&) override {
        return platform::fail("The keyring could not be reached.");
    }
    platform::Status save(const std::string&, const std::string&, const std::string&) override {
        return platform::fail("The keyring could not be reached.");
    }
    platform::Status remove(const std::string&, const std::string&) override {
        return platform::fail("The keyring could not be reached.");
    }
};

TEST(VaultKeptGrant, AnUnreachableSecretStoreCostsOnlyTheKeeping) {
    auto store = std::make_shared<SecretGrantStore>(std::make_shared<UnreachableSecrets>());
    VaultDestination destination("zoru", "ostrel-code", store);
    EXPECT_FALSE(destination.isConnected());
    // The reply is accepted although saving it fails, so handle() does not tell the caller whether
    // the grant was kept.
    ASSERT_TRUE(destination.handle(answer(destination.connectLink()).reply));
    EXPECT_TRUE(destination.isConnected());  // for this run
    EXPECT_FALSE(destination.email());
    // Removal fails as well, yet the connection held in memory must still end.
    destination.forget();
    EXPECT_FALSE(destination.isConnected());
    EXPECT_FALSE(VaultDestination("zoru", "ostrel-code", store).isConnected());
}

// ---- Operations ------------------------------------------------------------------

std::function<platform::Result<int>(const VaultSpace&)> failingWith(VaultError error, int* calls) {
    return [error, calls](const VaultSpace&) -> platform::Result<int> {
        ++*calls;
        return error.error();
    };
}

TEST(VaultOperations, WithoutAConnectionFailWithNotConnected) {
    VaultDestination destination("zoru", "ostrel-code", memoryStore());
    int calls = 0;
    auto result = destination.perform<int>([&](const VaultSpace&) -> platform::Result<int> {
        ++calls;
        return 1;
    });
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(isVaultError(result.error(), VaultError::Case::notConnected));
    // The operation must not run at all without a space; the failure comes from perform() itself.
    EXPECT_EQ(calls, 0);
}

TEST(VaultOperations, A401ForgetsTheGrantAndOtherFailuresKeepIt) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    ASSERT_TRUE(destination.handle(answer(destination.connectLink()).reply));
    int calls = 0;

    auto ok = destination.perform<int>([&](const VaultSpace& c) -> platform::Result<int> {
        ++calls;
        return int(c.space().size());
    });
    ASSERT_TRUE(ok.ok());
    // The space's name "zoru" has four characters, so the 4 shows that the operation received the
    // connected space and that its result was passed through.
    EXPECT_EQ(*ok, 4);

    // The list includes 403 beside 500: a refusal of one action does not mean that the token is
    // dead, so of the statuses tried here only 401 drops the grant.
    for (auto kept : {VaultError::server(500, "Busy."), VaultError::server(403, "No."), VaultError::damaged(),
                      VaultError::unreachable("x")}) {
        auto result = destination.perform(failingWith(kept, &calls));
        ASSERT_FALSE(result.ok());
        // The caller gets back the same vault error that the operation returned, after its trip
        // through the general error type.
        EXPECT_EQ(VaultError::from(result.error()), kept);
        EXPECT_TRUE(destination.isConnected());
        EXPECT_EQ(store->saved.count("zoru"), 1u);
    }

    auto refused = destination.perform(failingWith(VaultError::server(401, "Sign in again."), &calls));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(VaultError::from(refused.error()), VaultError::server(401, "Sign in again."));
    EXPECT_FALSE(destination.isConnected());
    EXPECT_TRUE(store->saved.empty());
    // One success, four kept failures and the 401 make six runs. The count stays at six below,
    // since the next call finds no connection and never starts its operation.
    EXPECT_EQ(calls, 6);

    auto after = destination.perform(failingWith(VaultError::server(500, "x"), &calls));
    EXPECT_TRUE(isVaultError(after.error(), VaultError::Case::notConnected));
    EXPECT_EQ(calls, 6);
}

TEST(VaultOperations, A401FromAReplacedSpaceLeavesTheNewerGrant) {
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    ASSERT_TRUE(destination.handle(answer(destination.connectLink()).reply));
    VaultApp newer;
    // The operation calls back into the destination that is running it, so perform() must allow
    // its connection to be replaced before the operation returns.
    auto result = destination.perform<int>([&](const VaultSpace&) -> platform::Result<int> {
        // The user connects again while the old grant's call is still out.
        newer = answer(destination.connectLink());
        EXPECT_TRUE(destination.handle(newer.reply));
        return VaultError::server(401, "Sign in again.").error();
    });
    EXPECT_FALSE(result.ok());
    // The 401 concerns the space the operation was started with. Dropping the current one without
    // comparing would throw away the grant that has just been accepted.
    EXPECT_TRUE(destination.isConnected());
    EXPECT_EQ(store->saved.at("zoru"), newer.grantText);
}

// The same rules over the real space and service client, against the loopback
// service: a file saved and listed, then the service refusing the token.
TEST(VaultOperations, RunOverTheConnectedSpaceAndEndOnTheServicesRefusal) {
    // Declared before the destination, so it is destroyed after it and the service is there for as
    // long as the destination exists.
    testing_support::VaultServiceEmulator service;
    testing_support::TempDir dir;
    auto store = memoryStore();
    VaultDestination destination("zoru", "ostrel-code", store);
    // The grant is pointed at the loopback service, so the calls below go through the server
    // address and token that came with the handshake.
    ASSERT_TRUE(destination.handle(answer(destination.connectLink(), [&](json& g) {
                                       g["server"] = service.baseURL();
                                       g["token"] = "emulator-token";
                                   }).reply));

    auto saved = destination.save(dir.write("notes.txt", "kept safe"), std::string("Notes"), "");
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    auto listed = destination.list();
    ASSERT_TRUE(listed.ok()) << listed.error().message;
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, saved->id);

    ASSERT_TRUE(destination.trash(*saved).ok());
    listed = destination.list();
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed->empty());  // the vault's trash is left out
    // The value returned by save() still identifies the item after it has been to the trash, and
    // it serves for the restore as well.
    ASSERT_TRUE(destination.untrash(*saved).ok());
    auto restored = destination.restore(*saved, dir.mkdir("back"));
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    EXPECT_TRUE(destination.usage().ok());

    // A prepared 500 makes the listing fail but leaves the connection standing, as with the
    // made-up operations earlier.
    service.answerNext("items", 500, R"({"error": "Busy."})");
    EXPECT_FALSE(destination.list().ok());
    EXPECT_TRUE(destination.isConnected());

    // The refusal is set for the request that usage() makes, so a 401 met by one of the named
    // calls ends the connection in the same way as one returned inside perform().
    service.answerNext("me", 401, R"({"error": "Sign in again."})");
    auto refused = destination.usage();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(isVaultError(refused.error(), VaultError::Case::server, 401));
    EXPECT_FALSE(destination.isConnected());
    EXPECT_TRUE(store->saved.empty());
    // A different call now fails as not connected, so the loss applies to the whole destination
    // and not just to the call that was refused.
    EXPECT_TRUE(isVaultError(destination.list().error(), VaultError::Case::notConnected));
}

}  // namespace
