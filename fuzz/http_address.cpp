// Addresses as the HTTP client reads them (upload addresses, clone
// addresses and sign-in pages all come from servers): a readable address
// stays readable and keeps its kind and origin when a path is appended, and
// nothing read lets a line break or blank through.
#include "FuzzSupport.h"

#include "platform/Http.h"
#include "platform/detail/HttpUrl.h"

namespace http = platform::http;

namespace {

bool plain(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    const auto check = http::checkAddress(input);
    const std::string appended = http::appendingPath(input, "api/x");
    const std::string origin = http::origin(input);
    fuzz::require((check == http::AddressCheck::invalid) == appended.empty(), "only a readable address is extended");
    fuzz::require((check == http::AddressCheck::invalid) == origin.empty(), "only a readable address has an origin");
    if (check == http::AddressCheck::invalid) {
        fuzz::require(!http::sameHost(input, "https://github.com"), "an unreadable address goes nowhere");
        return 0;
    }
    fuzz::require(plain(appended) && plain(origin), "no blank or line break is let through");
    fuzz::require(http::checkAddress(appended) == check, "an extended address keeps its kind");
    fuzz::require(http::origin(appended) == origin, "an extended address keeps its origin");
    const auto url = http::detail::parseUrl(input);
    fuzz::require(url.has_value(), "checkAddress and the parser agree");
    const auto again = http::detail::parseUrl(url->text());
    fuzz::require(again && again->text() == url->text() && again->host == url->host && again->port == url->port,
                  "an address written out reads back the same");
    if (http::sameHost(input, "https://github.com")) {
        fuzz::require(check == http::AddressCheck::ok && !url->hasLogin, "a token goes only where it may");
    }
    return 0;
}
