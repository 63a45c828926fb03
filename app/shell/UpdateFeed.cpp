/*
 * Reads an update feed, judges whether it names something newer than the running app, chooses the
 * feed's address and checks archive bytes against the feed's digest and signature. `isNewer`
 * orders by `compareVersions` first and by build on a tie; both rest on `compareNumeric`, which
 * reads digit runs as numbers. Stored defaults can replace the feed's address, with a local one
 * alone, and the maker key.
 */
#include "app/shell/UpdateFeed.h"

#include "config/AppConfig.h"
#include "platform/Defaults.h"
#include "platform/Digest.h"
#include "platform/MakerKey.h"
#include "vault/crypto/VaultCrypto.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

namespace update {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Absent or null: none. Text: the text. Anything else: the document is bad.
bool optionalText(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

// The number 58 and the text "58" both give "58". Unlike in `optionalText`, a value of another
// kind counts as no build and doesn't spoil the document.
std::optional<std::string> buildText(const nlohmann::json& object) {
    auto found = object.find("build");
    if (found == object.end()) return std::nullopt;
    if (found->is_number_integer()) return found->dump();
    if (found->is_string()) return found->get<std::string>();
    return std::nullopt;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<Feed> decodeFeed(std::string_view document) {
    // With exceptions off, bad JSON gives a discarded value, which is no object and so fails the
    // next test.
    auto json = nlohmann::json::parse(document, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto version = json.find("version");
    auto sha256 = json.find("sha256");
    if (version == json.end() || !version->is_string()) return std::nullopt;
    if (sha256 == json.end() || !sha256->is_string()) return std::nullopt;
    Feed feed;
    feed.version = version->get<std::string>();
    feed.sha256 = sha256->get<std::string>();
    feed.build = buildText(json);
    // A feed without these is still a feed, so a caller must test each before using it.
    if (!optionalText(json, "url", feed.url) || !optionalText(json, "notes", feed.notes) ||
        !optionalText(json, "signature", feed.signature)) {
        return std::nullopt;
    }
    return feed;
}

// Walks both texts together, digit runs as numbers and the rest byte by byte, so "beta.10" comes
// after "beta.2" and "07" equals "7". Runs are never converted to integers, so a long one can't
// overflow.
int compareNumeric(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(a[i + 1])) ++i;
            while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(b[j + 1])) ++j;
            std::size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Without leading zeros, a longer run is a larger number.
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            // The runs are equally long here, so text order is number order.
            int order = a.substr(i, endA - i).compare(b.substr(j, endB - j));
            if (order != 0) return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text is the start of the other, the shorter comes first: "rc" before "rc1".
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

namespace {

// A version as people write it: numbers joined by dots, then perhaps a
// pre-release ("-beta.2", "rc1"); build metadata after "+" is no part of it.
struct VersionParts {
    std::vector<std::string_view> numbers;  // leading zeros and trailing zero parts dropped
    std::optional<std::string_view> preRelease;
};

// "1.04.0-beta.2+7" loses "+7", gives the numbers "1" and "4" and the pre-release "beta.2". The
// parts are views into the caller's text, which must outlive them.
VersionParts partsOf(std::string_view text) {
    text = text.substr(0, text.find('+'));
    VersionParts parts;
    std::size_t at = 0;
    while (at < text.size() && isDigit(text[at])) {
        std::size_t end = at;
        while (end < text.size() && isDigit(text[end])) ++end;
        std::string_view number = text.substr(at, end - at);
        while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
        parts.numbers.push_back(number);
        at = end;
        // A dot is stepped over only when a digit follows; otherwise it stays in the rest, so
        // "1.x" has the pre-release "x".
        if (at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1])) ++at;
        else break;
    }
    while (!parts.numbers.empty() && parts.numbers.back() == "0") parts.numbers.pop_back();
    std::string_view rest = text.substr(at);
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '.')) rest.remove_prefix(1);
    if (!rest.empty()) parts.preRelease = rest;
    return parts;
}

// Relies on `partsOf` having dropped leading zeros: only then is the longer number the larger.
int compareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

// Gives the order 1.4-beta.2, 1.4-beta.10, 1.4, 1.4.1, with 1.4 and 1.4.0 equal.
int compareVersions(std::string_view a, std::string_view b) {
    const VersionParts left = partsOf(a), right = partsOf(b);
    // Text that starts with no number is no version people write: compared as text.
    if (left.numbers.empty() && left.preRelease && right.numbers.empty() && right.preRelease)
        return compareNumeric(a, b);
    for (std::size_t i = 0; i < std::max(left.numbers.size(), right.numbers.size()); ++i) {
        // A missing part counts as zero, so 1.4 against 1.4.1 ends by comparing "0" with "1".
        const std::string_view x = i < left.numbers.size() ? left.numbers[i] : "0";
        const std::string_view y = i < right.numbers.size() ? right.numbers[i] : "0";
        if (int order = compareNumbers(x, y); order != 0) return order;
    }
    // A pre-release comes before its release.
    if (left.preRelease.has_value() != right.preRelease.has_value()) return left.preRelease ? -1 : 1;
    if (!left.preRelease) return 0;
    return compareNumeric(*left.preRelease, *right.preRelease);
}

bool isNewer(std::string_view version, const std::optional<std::string>& build,
             std::string_view thanVersion, std::string_view thanBuild) {
    int order = compareVersions(version, thanVersion);
    if (order != 0) return order > 0;
    // A feed without a build counts as build 0, so at the same version it isn't newer than build
    // 57.
    return compareNumeric(build.value_or("0"), thanBuild) > 0;
}

bool isLocal(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    std::string_view rest = url.substr(scheme.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // "http://127.0.0.1@elsewhere/" goes to elsewhere.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    std::string_view port;
    // Brackets are handled first because an IPv6 address has colons of its own, which would be
    // taken for the port's.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        port = authority.substr(close + 1);
    } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon);
    }
    if (!port.empty()) {
        if (port.front() != ':' || port.size() < 2) return false;
        if (!std::all_of(port.begin() + 1, port.end(), isDigit)) return false;
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::string feedURL(const std::optional<std::string>& override, std::string_view website) {
    // An override that isn't local is passed over without an error, and the website's feed is
    // used.
    if (override && isLocal(*override)) return *override;
    std::string url(website);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/updates/" + std::string(feedID) + ".json";
}

std::string feedURL(const platform::Defaults& standard) {
    return feedURL(standard.string(feedOverrideKey), AppConfig::website(standard));
}

bool matches(std::string_view data, std::string_view sha256) {
    // Only the feed's digest is lowered, so this relies on `sha256Hex` giving lowercase digits.
    return platform::sha256Hex(data) == lower(sha256);
}

std::string builtInMakerKey() { return platform::maker::builtInKey(); }

std::string makerKey(const platform::Defaults& standard) {
    if (auto text = standard.string(makerKeyKey)) {
        auto key = VaultCrypto::base64Decode(*text);
        // Text that doesn't decode, or decodes to another length, falls through to the built-in
        // key.
        if (key && key->size() == platform::maker::keySize) return std::string(key->begin(), key->end());
    }
    return builtInMakerKey();
}

// The signature covers the digest's raw bytes, not its hex text or the archive itself. A caller
// that already has the digest can go straight to `isSignedDigest`.
bool isSigned(std::string_view archive, std::string_view signature, std::string_view publicKey) {
    platform::Sha256 digestState;
    digestState.update(archive);
    auto digest = digestState.finish();
    return isSignedDigest(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), signature,
                          publicKey);
}

bool isSignedDigest(std::string_view digest, std::string_view signature, std::string_view publicKey) {
    auto raw = VaultCrypto::base64Decode(signature);
    // A signature that isn't base64 counts as not signed, with no separate error.
    if (!raw) return false;
    return platform::maker::verifies(publicKey, std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size()),
                                     digest);
}

}  // namespace update
