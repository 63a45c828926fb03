// The HTTP client's addresses: which are refused, what they become with a
// path appended, their origin, and where a token may follow them.
#include "platform/Http.h"

#include <gtest/gtest.h>

namespace {

namespace http = platform::http;
using http::AddressCheck;

struct AddressRow {
    const char* url;
    AddressCheck check;
    const char* appended;  // appendingPath(url, "a/b"); "" when it does not parse
    const char* origin;
};

const AddressRow addressRows[] = {
    // https anywhere; the path gains a component, the query stays at the end.
    {"https://example.com", AddressCheck::ok, "https://example.com/a/b", "https://example.com"},
    {"https://example.com/", AddressCheck::ok, "https://example.com/a/b", "https://example.com"},
    {"https://example.com/x/", AddressCheck::ok, "https://example.com/x/a/b", "https://example.com"},
    {"https://example.com//x", AddressCheck::ok, "https://example.com//x/a/b", "https://example.com"},
    {"https://example.com/x?q=1", AddressCheck::ok, "https://example.com/x/a/b?q=1", "https://example.com"},
    {"https://example.com/x/?q=1&r=2", AddressCheck::ok, "https://example.com/x/a/b?q=1&r=2", "https://example.com"},
    {"https://example.com/x?q=a/b", AddressCheck::ok, "https://example.com/x/a/b?q=a/b", "https://example.com"},
    {"https://example.com?q=1", AddressCheck::ok, "https://example.com/a/b?q=1", "https://example.com"},
    {"https://example.com/x?", AddressCheck::ok, "https://example.com/x/a/b", "https://example.com"},
    {"https://example.com/x;y", AddressCheck::ok, "https://example.com/x;y/a/b", "https://example.com"},
    {"https://example.com/%20x", AddressCheck::ok, "https://example.com/%20x/a/b", "https://example.com"},
    {"http://localhost:9/%2e%2e/x", AddressCheck::ok, "http://localhost:9/%2e%2e/x/a/b", "http://localhost:9"},
    // Dot segments are resolved before the component is added.
    {"https://example.com/a/../b", AddressCheck::ok, "https://example.com/b/a/b", "https://example.com"},
    {"https://example.com/a/./b", AddressCheck::ok, "https://example.com/a/b/a/b", "https://example.com"},
    {"https://example.com/x/../..", AddressCheck::ok, "https://example.com/a/b", "https://example.com"},
    {"http://127.0.0.1:8123/a/b/../../c", AddressCheck::ok, "http://127.0.0.1:8123/c/a/b", "http://127.0.0.1:8123"},
    // Letter case: the scheme and the origin are lower-cased, the host kept as written.
    {"https://Example.COM/x", AddressCheck::ok, "https://Example.COM/x/a/b", "https://example.com"},
    {"HTTPS://example.com/x", AddressCheck::ok, "https://example.com/x/a/b", "https://example.com"},
    {"HtTp://127.0.0.1/", AddressCheck::ok, "http://127.0.0.1/a/b", "http://127.0.0.1"},
    // Ports: kept when written, even the default one; an empty one is none.
    {"https://example.com:443/x", AddressCheck::ok, "https://example.com:443/x/a/b", "https://example.com:443"},
    {"https://example.com:8443", AddressCheck::ok, "https://example.com:8443/a/b", "https://example.com:8443"},
    {"https://h.example:0443/", AddressCheck::ok, "https://h.example:443/a/b", "https://h.example:443"},
    {"https://example.com:65535/x", AddressCheck::ok, "https://example.com:65535/x/a/b", "https://example.com:65535"},
    {"https://example.com:/x", AddressCheck::ok, "https://example.com/x/a/b", "https://example.com"},
    {"https://example.com:65536/x", AddressCheck::invalid, "", ""},
    {"https://example.com:abc/x", AddressCheck::invalid, "", ""},
    {"https://example.com:-1/x", AddressCheck::invalid, "", ""},
    {"https://example.com:443:1/", AddressCheck::invalid, "", ""},
    // Plain http only to this computer: 127.0.0.0/8 in any spelling, localhost, [::1].
    {"http://127.0.0.1:8123/x", AddressCheck::ok, "http://127.0.0.1:8123/x/a/b", "http://127.0.0.1:8123"},
    {"http://127.0.0.1:8123", AddressCheck::ok, "http://127.0.0.1:8123/a/b", "http://127.0.0.1:8123"},
    {"http://127.255.255.254/", AddressCheck::ok, "http://127.255.255.254/a/b", "http://127.255.255.254"},
    {"http://127.1/x", AddressCheck::ok, "http://127.0.0.1/x/a/b", "http://127.0.0.1"},
    {"http://0x7f.0.0.1/", AddressCheck::ok, "http://127.0.0.1/a/b", "http://127.0.0.1"},
    {"http://0x7f.1/", AddressCheck::ok, "http://127.0.0.1/a/b", "http://127.0.0.1"},
    {"http://0177.0.0.1/", AddressCheck::ok, "http://127.0.0.1/a/b", "http://127.0.0.1"},
    {"http://127.00.0.1/", AddressCheck::ok, "http://127.0.0.1/a/b", "http://127.0.0.1"},
    {"http://2130706433/", AddressCheck::ok, "http://127.0.0.1/a/b", "http://127.0.0.1"},
    {"http://localhost:9/x", AddressCheck::ok, "http://localhost:9/x/a/b", "http://localhost:9"},
    {"http://LOCALHOST/x", AddressCheck::ok, "http://LOCALHOST/x/a/b", "http://localhost"},
    {"HTTP://LOCALHOST:08080/x", AddressCheck::ok, "http://LOCALHOST:8080/x/a/b", "http://localhost:8080"},
    {"http://[::1]:8080/x", AddressCheck::ok, "http://[::1]:8080/x/a/b", "http://[::1]:8080"},
    {"http://[::1]/", AddressCheck::ok, "http://[::1]/a/b", "http://[::1]"},
    {"http://[0:0:0:0:0:0:0:1]/", AddressCheck::ok, "http://[::1]/a/b", "http://[::1]"},
    {"https://[::1]/x?q=[1]", AddressCheck::ok, "https://[::1]/x/a/b?q=[1]", "https://[::1]"},
    {"https://[2001:db8::1]:8443/x", AddressCheck::ok, "https://[2001:db8::1]:8443/x/a/b", "https://[2001:db8::1]:8443"},
    {"https://[2001:DB8::1]/x", AddressCheck::ok, "https://[2001:DB8::1]/x/a/b", "https://[2001:db8::1]"},
    // ...and nowhere else, however much it looks like this computer.
    {"http://example.com/x", AddressCheck::insecure, "http://example.com/x/a/b", "http://example.com"},
    {"http://192.0.2.1/up", AddressCheck::insecure, "http://192.0.2.1/up/a/b", "http://192.0.2.1"},
    {"http://128.0.0.1/", AddressCheck::insecure, "http://128.0.0.1/a/b", "http://128.0.0.1"},
    {"http://0.0.0.0/", AddressCheck::insecure, "http://0.0.0.0/a/b", "http://0.0.0.0"},
    {"http://[::]/", AddressCheck::insecure, "http://[::]/a/b", "http://[::]"},
    {"http://[::ffff:127.0.0.1]/", AddressCheck::insecure, "http://[::ffff:127.0.0.1]/a/b", "http://[::ffff:127.0.0.1]"},
    {"http://localhost./x", AddressCheck::insecure, "http://localhost./x/a/b", "http://localhost."},
    {"http://127.0.0.1./", AddressCheck::insecure, "http://127.0.0.1./a/b", "http://127.0.0.1."},
    {"http://127.0.0.1x/", AddressCheck::insecure, "http://127.0.0.1x/a/b", "http://127.0.0.1x"},
    {"http://1.2.3.4.5/", AddressCheck::insecure, "http://1.2.3.4.5/a/b", "http://1.2.3.4.5"},
    {"http://127.0.0.256/", AddressCheck::insecure, "http://127.0.0.256/a/b", "http://127.0.0.256"},
    {"http://4294967296/", AddressCheck::insecure, "http://4294967296/a/b", "http://4294967296"},
    {"http://08.0.0.1/", AddressCheck::insecure, "http://08.0.0.1/a/b", "http://08.0.0.1"},
    {"http://0x/", AddressCheck::insecure, "http://0x/a/b", "http://0x"},
    {"http://localhost.example.com/x", AddressCheck::insecure, "http://localhost.example.com/x/a/b",
     "http://localhost.example.com"},
    // Other schemes are never secure.
    {"ftp://example.com/x", AddressCheck::insecure, "ftp://example.com/x/a/b", "ftp://example.com"},
    {"ftp://127.0.0.1/x", AddressCheck::insecure, "ftp://127.0.0.1/x/a/b", "ftp://127.0.0.1"},
    // Host names: written as given, dots and marks that DNS would refuse included.
    {"https://example.com./x", AddressCheck::ok, "https://example.com./x/a/b", "https://example.com."},
    {"https://ex_ample.com/", AddressCheck::ok, "https://ex_ample.com/a/b", "https://ex_ample.com"},
    {"https://example..com/", AddressCheck::ok, "https://example..com/a/b", "https://example..com"},
    {"https://1.2.3/", AddressCheck::ok, "https://1.2.0.3/a/b", "https://1.2.0.3"},
    {"https://999.1.1.1/", AddressCheck::ok, "https://999.1.1.1/a/b", "https://999.1.1.1"},
    // A login stays in the address (sameHost refuses it) but never in the origin.
    {"https://user@example.com/x", AddressCheck::ok, "https://user@example.com/x/a/b", "https://example.com"},
    {"https://user:pw@example.com/x", AddressCheck::ok, "https://user:pw@example.com/x/a/b", "https://example.com"},
    {"https://:pw@example.com/x", AddressCheck::ok, "https://:pw@example.com/x/a/b", "https://example.com"},
    {"https://a:b:c@example.com/", AddressCheck::ok, "https://a:b:c@example.com/a/b", "https://example.com"},
    {"https://user%40x@example.com/", AddressCheck::ok, "https://user%40x@example.com/a/b", "https://example.com"},
    {"https://u:p@[::1]:5/x", AddressCheck::ok, "https://u:p@[::1]:5/x/a/b", "https://[::1]:5"},
    {"http://u@127.0.0.1:1/x", AddressCheck::ok, "http://u@127.0.0.1:1/x/a/b", "http://127.0.0.1:1"},
    // Garbage.
    {"", AddressCheck::invalid, "", ""},
    {"garbage", AddressCheck::invalid, "", ""},
    {"/srv/x", AddressCheck::invalid, "", ""},
    {"example.com/x", AddressCheck::invalid, "", ""},
    {"https://", AddressCheck::invalid, "", ""},
    {"https:example.com/x", AddressCheck::invalid, "", ""},
    {"mailto:a@b.c", AddressCheck::invalid, "", ""},
    {"https://a@b@example.com/", AddressCheck::invalid, "", ""},
    {"https://exa mple.com/", AddressCheck::invalid, "", ""},
    {"https://exa<mple.com/", AddressCheck::invalid, "", ""},
    {"https://example.com\\x", AddressCheck::invalid, "", ""},
    {"https://example.com/a b", AddressCheck::invalid, "", ""},
    {"https://example.com/x?a b", AddressCheck::invalid, "", ""},
    {" https://example.com/", AddressCheck::invalid, "", ""},
    {"https://example.com/ ", AddressCheck::invalid, "", ""},
    {"https://example.com/\t", AddressCheck::invalid, "", ""},
    {"https://example.com/x\ny", AddressCheck::invalid, "", ""},
    {"https://example.com/x\r\nHost: evil", AddressCheck::invalid, "", ""},
    {"https://[::1", AddressCheck::invalid, "", ""},
    {"https://[::1]x/", AddressCheck::invalid, "", ""},
    {"https://[v1.x]/", AddressCheck::invalid, "", ""},
    {"https://[example.com]/", AddressCheck::invalid, "", ""},
};

TEST(HttpAddresses, EachAddressIsCheckedExtendedAndReducedToItsOrigin) {
    for (const AddressRow& row : addressRows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(http::checkAddress(row.url), row.check);
        EXPECT_EQ(http::appendingPath(row.url, "a/b"), row.appended);
        EXPECT_EQ(http::origin(row.url), row.origin);
    }
}

// Where something meant for one address may go: its host over https, or
// anywhere on this computer between loopback addresses; never with a login.
TEST(HttpAddresses, SameHostNeedsTheHostHttpsAndNoLogin) {
    struct Row {
        const char* url;
        const char* base;
        bool same;
    };
    const Row rows[] = {
        {"https://example.com/x", "https://example.com", true},
        {"https://EXAMPLE.com/x", "https://example.com/y", true},
        {"https://example.com:8443/x", "https://example.com", true},  // the port is not the host
        {"https://[2001:DB8::1]/x", "https://[2001:db8::1]/", true},
        {"https://example.com/x", "https://example.org", false},
        {"https://example.com.evil.example/x", "https://example.com", false},
        {"https://example.com./x", "https://example.com", false},
        {"http://example.com/x", "https://example.com", false},
        {"https://user@example.com/x", "https://example.com", false},
        {"https://user:pw@example.com/x", "https://example.com", false},
        {"https://:pw@example.com/x", "https://example.com", false},
        {"ftp://example.com/x", "https://example.com", false},
        {"https://example.com/x", "ftp://example.com", false},
        {"garbage", "https://example.com", false},
        {"https://example.com/x", "garbage", false},
        // Between addresses on this computer, any scheme and any loopback spelling.
        {"http://127.0.0.1:8123/x", "http://127.0.0.1:9", true},
        {"http://localhost:1/x", "http://127.0.0.1:9", true},
        {"http://[::1]:1/x", "http://127.0.0.1:9", true},
        {"https://127.0.0.1:1/x", "http://localhost:9", true},
        {"http://127.1/x", "http://127.0.0.1:9", true},
        {"http://u@127.0.0.1:1/x", "http://127.0.0.1:9", false},
        {"http://127.0.0.1:8123/x", "https://example.com", false},
        {"https://example.com/x", "http://127.0.0.1:9", false},
        {"http://[::ffff:127.0.0.1]/x", "http://127.0.0.1:9", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.url) + " for " + row.base);
        EXPECT_EQ(http::sameHost(row.url, row.base), row.same);
    }
}

}  // namespace
