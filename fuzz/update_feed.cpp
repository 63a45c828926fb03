// The update feed the web site serves and the version file inside an update:
// any text reads as one or as nothing, and the version order read from them
// is a consistent one.
#include "FuzzSupport.h"

#include "app/shell/UpdateFeed.h"
#include "app/shell/UpdateInstall.h"

namespace {

void checkOrder(std::string_view a, std::string_view b) {
    int forward = update::compareNumeric(a, b);
    fuzz::require(forward >= -1 && forward <= 1, "the order is -1, 0 or 1");
    fuzz::require(update::compareNumeric(b, a) == -forward, "the order is the same both ways");
    fuzz::require(update::compareNumeric(a, a) == 0, "a version equals itself");
    const int versionOrder = update::compareVersions(a, b);
    fuzz::require(update::compareVersions(b, a) == -versionOrder, "versions order the same both ways");
    fuzz::require(update::compareVersions(a, a) == 0, "a version as written equals itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    if (auto feed = update::decodeFeed(input)) {
        checkOrder(feed->version, feed->build.value_or("0"));
        fuzz::require(!update::isNewer(feed->version, feed->build, feed->version, feed->build.value_or("0")),
                      "a build is not newer than itself");
        (void)update::isNewer(feed->version, feed->build, "1.0", "10");
        if (feed->url) (void)update::isLocal(*feed->url);
        (void)update::matches(input, feed->sha256);
    }
    if (auto version = update::decodeVersionFile(input)) {
        fuzz::require(!version->version.empty(), "a version file names a version");
        checkOrder(version->version, version->build);
    }
    // The raw text split in two, as two versions.
    auto half = input.substr(0, input.size() / 2);
    checkOrder(half, input.substr(half.size()));
    return 0;
}
