#pragma once
// The self-update's feed: a small JSON document on the maker's web site that
// names the newest version, its archive, the archive's SHA-256 and the
// maker's Ed25519 signature over that digest. The digest only proves that the
// archive is the one the feed names; the signature proves that the maker made
// it, so a feed or archive served by anyone else never gets unpacked.
//
// Nothing here touches the network or the disk; see UpdateInstall.h.

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Defaults;
}

namespace update {

struct Feed {
    std::string version;                 // compared with the app's version
    std::optional<std::string> build;    // a JSON integer as its decimal text
    std::optional<std::string> url;      // the archive (a zip of the install folder)
    std::string sha256;                  // hexadecimal, either letter case
    std::optional<std::string> notes;    // release notes for the offer
    // Standard Base64 of the 64-byte Ed25519 signature over the archive's
    // SHA-256 digest (the 32 raw bytes). A feed without one is still a feed
    // (a check can say an update exists), but its archive is never installed.
    std::optional<std::string> signature;
};

// The feed in a document: "version" and "sha256" texts are required; "build"
// of any other type than integer or text is none; "url", "notes" and
// "signature" are absent, null or text, and any other type makes the
// document invalid. Other keys are ignored.
std::optional<Feed> decodeFeed(std::string_view document);

// Whether the feed's version is newer than the app's, its build ("0" when
// it has none) deciding between equal versions.
bool isNewer(std::string_view version, const std::optional<std::string>& build,
             std::string_view thanVersion, std::string_view thanBuild);
// Versions as people write them: numbers joined by dots compared by value
// ("1.10" > "1.9"), missing parts zero ("1.5.0" equals "1.5"); a pre-release
// ("1.5-beta", "1.5rc1") comes before its release, and pre-releases of one
// release compare by compareNumeric; build metadata after "+" is ignored.
// Negative, zero or positive.
int compareVersions(std::string_view a, std::string_view b);
// Text with runs of digits compared by their numeric value, everything else
// character by character, letter case counting: -1, 0 or 1.
int compareNumeric(std::string_view a, std::string_view b);

// Plain http to this computer (127.0.0.1, localhost or [::1]), with no user
// part: the only addresses a local-testing override may name.
bool isLocal(std::string_view url);

// The key of the local-testing feed address in the standard defaults, and
// where the feed is: that address when it is local, else the web site's
// "/updates/" + feedID + ".json".
inline constexpr const char* feedOverrideKey = "OstrelUpdateFeed";
inline constexpr const char* lastCheckKey = "OstrelUpdate.lastCheck";
inline constexpr std::string_view feedID = "zoru";
std::string feedURL(const std::optional<std::string>& override, std::string_view website);
std::string feedURL(const platform::Defaults& standard);

// The SHA-256 of the data, in lower-case hexadecimal, equals `sha256`
// in either letter case.
bool matches(std::string_view data, std::string_view sha256);

// The maker's Ed25519 public key (32 raw bytes): the standard defaults'
// "OstrelUpdate.makerKey" when it holds Base64 of 32 bytes, else the
// built-in key. The built-in key is a placeholder the maker replaces.
inline constexpr const char* makerKeyKey = "OstrelUpdate.makerKey";
std::string makerKey(const platform::Defaults& standard);
std::string builtInMakerKey();

// Whether `signature` (standard Base64) is the key's Ed25519 signature over
// the SHA-256 digest of `archive`.
bool isSigned(std::string_view archive, std::string_view signature, std::string_view publicKey);
// The same, from the archive's SHA-256 digest (32 raw bytes).
bool isSignedDigest(std::string_view digest, std::string_view signature, std::string_view publicKey);

}  // namespace update
