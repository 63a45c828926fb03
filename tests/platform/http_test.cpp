// The HTTP client's addresses: which are refused, what they become with a
// path appended, their origin, and where a token may follow them.
#include "platform/Http.h"

#include "platform/detail/HttpAnswer.h"
#include "platform/detail/HttpUrl.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <thread>

namespace {

namespace http = platform::http;
using http::AddressCheck;

// One address and what three independent functions make of it. A row marked invalid expects empty
// strings from the other two, while an insecure address still parses, so it can be extended and
// reduced like a good one.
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
    // A fragment is the reader's own: it never travels, nor stays in an extended address.
    {"https://example.com:8443/x?q=1#frag", AddressCheck::ok, "https://example.com:8443/x/a/b?q=1", "https://example.com:8443"},
    {"https://example.com#f", AddressCheck::ok, "https://example.com/a/b", "https://example.com"},
    {"https://example.com/x#f?g", AddressCheck::ok, "https://example.com/x/a/b", "https://example.com"},
    // Escapes in a path stay as written.
    {"https://example.com/x%2F..", AddressCheck::ok, "https://example.com/x%2F../a/b", "https://example.com"},
    // An address needs its host between "//" and the path.
    {"https:///x", AddressCheck::invalid, "", ""},
    {"https:/example.com/x", AddressCheck::invalid, "", ""},
    // A host compared letter by letter with another must be spelt plainly:
    // no escapes, no letters outside ASCII, no zone.
    {"https://exa%41mple.com/", AddressCheck::invalid, "", ""},
    {"https://ex%2eample.com/", AddressCheck::invalid, "", ""},
    {"https://\xe4\xbe\x8b\xe3\x81\x88.jp/", AddressCheck::invalid, "", ""},
    {"https://[fe80::1%25eth0]/", AddressCheck::invalid, "", ""},
    // Any other scheme is never secure, whether or not a client would know it.
    {"file:///srv/x", AddressCheck::insecure, "file:///srv/x/a/b", "file://"},
    {"foo://example.com/x", AddressCheck::insecure, "foo://example.com/x/a/b", "foo://example.com"},
    {"wss://example.com/x", AddressCheck::insecure, "wss://example.com/x/a/b", "wss://example.com"},
};

TEST(HttpAddresses, EachAddressIsCheckedExtendedAndReducedToItsOrigin) {
    for (const AddressRow& row : addressRows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(http::checkAddress(row.url), row.check);
        // The added path has a slash of its own, which must stay a separator. It goes after the
        // existing path and before the query, so "/x?q=1" becomes "/x/a/b?q=1".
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
        {"https://@example.com/x", "https://example.com", false},  // an empty login is one all the same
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
        // Both addresses go into the trace because many rows share one of them. The first is made
        // a std::string since two char pointers cannot be added.
        SCOPED_TRACE(std::string(row.url) + " for " + row.base);
        EXPECT_EQ(http::sameHost(row.url, row.base), row.same);
    }
}

}  // namespace

// ---- Exchanges against a server made here, byte by byte ----------------------

namespace {

using namespace std::chrono_literals;

// What a server read of one request.
struct Received {
    // The line end of the last header is kept, so a search for "\r\nName: value\r\n" finds a
    // header wherever it stands.
    std::string head;  // request line and headers, up to the blank line
    std::string body;  // as many bytes as its Content-Length said
};

// Reads one request from a blocking socket; an empty head when the peer
// closed first.
Received readRequest(int fd) {
    // Reads until the blank line, then as much body as Content-Length asks for. A peer that goes
    // early, or a receive that times out, ends it with what is complete: nothing before the blank
    // line, a short body after it.
    Received got;
    std::string data;
    char block[65536];
    std::size_t end = std::string::npos;
    // The search covers everything read so far, not just the new block, because the four bytes of
    // the blank line may arrive in two reads.
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0) return got;
        data.append(block, std::size_t(n));
    }
    got.head = data.substr(0, end + 2);
    // The last read may have taken the start of the body along with the headers; those bytes count
    // towards its length.
    got.body = data.substr(end + 4);
    std::size_t length = 0;
    // Two spellings cover the clients used here. Without either header the length stays 0 and no
    // more is read, which suits a request without a body.
    for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
        if (auto at = got.head.find(name); at != std::string::npos) length = std::stoull(got.head.substr(at + std::strlen(name)));
    }
    while (got.body.size() < length) {
        // Asks for no more than the rest of the body, so bytes after it stay in the socket.
        const ssize_t n = ::recv(fd, block, std::min(sizeof block, length - got.body.size()), 0);
        if (n <= 0) break;
        got.body.append(block, std::size_t(n));
    }
    return got;
}

// Loops because send may take part of the bytes. MSG_NOSIGNAL turns a vanished client into an
// error instead of a SIGPIPE that would end the test program. The error is dropped on purpose: in
// several tests the client hangs up before the answer is complete.
void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(std::size_t(n));
    }
}

// Keeps the connection open, saying nothing, until the client goes or the
// server is closed.
void holdOpen(int fd, const std::atomic<bool>& closing) {
    // Whatever the client still sends is read and dropped. The wait is cut into pieces of 50 ms so
    // that a closing server is noticed; a blocking recv here would hold up the server's
    // destructor.
    char block[4096];
    while (!closing) {
        pollfd one{fd, POLLIN, 0};
        if (::poll(&one, 1, 50) > 0 && ::recv(fd, block, sizeof block, 0) <= 0) return;
    }
}

// A loopback server whose every connection is handled by a script on the
// server's own thread. With `accepting` false it listens and never accepts:
// connections wait in the backlog for ever.
class RawServer {
public:
    using Script = std::function<void(int fd, const std::atomic<bool>& closing)>;

    // Binds to port 0, so the system picks a free port, and reads the choice back with
    // getsockname. Tests can then run side by side without agreeing on numbers. Listening is
    // already on when the constructor returns, so a client may connect at once.
    explicit RawServer(Script script, bool accepting = true) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        // Started in the body, when every member has been initialised, including the two atomics
        // declared after the thread. Without a thread the system still completes connections into
        // the backlog, so a client connects and then hears nothing.
        if (accepting) thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        // The flag goes up before the join, or serve would never leave its loop. The listener is
        // closed after it, so the thread cannot be polling a descriptor that is gone. A script has
        // to return soon once this flag is set.
        closing_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "/x") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Counts accepted connections, so a server made with `accepting` false stays at 0 even when
    // clients are connected.
    int connections() const { return accepted_; }

private:
    // One connection at a time: the next is accepted when the script has returned and the socket
    // is closed. A script that holds a connection open therefore keeps later clients waiting in
    // the backlog.
    void serve() {
        while (!closing_) {
            pollfd one{listener_, POLLIN, 0};
            // The 50 ms limit bounds how long the destructor waits for an idle server.
            if (::poll(&one, 1, 50) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++accepted_;
            // A client that stays connected without sending makes recv fail after ten seconds, so
            // a script stuck in a read cannot block the destructor for good.
            timeval limit{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            script_(fd, closing_);
            ::close(fd);
        }
    }

    // Run on the server's thread, so whatever a script captures by reference must outlive the
    // server and be guarded if the test reads it meanwhile.
    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    // Written by the thread that destroys the server and read by serve and the scripts, hence
    // atomic.
    std::atomic<bool> closing_{false};
    std::atomic<int> accepted_{0};
};

// A server that reads each request, keeps it, and answers `answer` as raw
// bytes before closing.
struct Answering {
    explicit Answering(std::string answer)
        : server([this, answer = std::move(answer)](int fd, const std::atomic<bool>&) {
              Received got = readRequest(fd);
              {
                  // The request is stored before the answer is sent. Once the client has its
                  // answer, the test can therefore call first() without waiting. The lock is not
                  // held while sending, which may take long.
                  std::lock_guard lock(mutex);
                  received.push_back(std::move(got));
              }
              sendAll(fd, answer);
          }) {}

    // Returns a copy, as the server's thread may still append. Before any request it is an empty
    // Received, which makes a comparison fail instead of reading past the end.
    Received first() {
        std::lock_guard lock(mutex);
        return received.empty() ? Received{} : received.front();
    }

    std::mutex mutex;
    std::vector<Received> received;
    // Declared last, so it is built after the mutex and the list its thread uses, and destroyed,
    // with the thread joined, before them.
    RawServer server;
};

// "200 <body>", or "no answer <code>" with "(over limit)" or "(stopped)".
std::string outcome(const std::variant<http::Response, http::NoAnswer>& answer) {
    // Gives both kinds of result one printable form, so a table row can state its expectation as a
    // single string and a failure shows status, body, code and flags together.
    if (auto* response = std::get_if<http::Response>(&answer))
        return std::to_string(response->status) + " " + response->body;
    const auto& none = std::get<http::NoAnswer>(answer);
    return "no answer " + std::to_string(none.code) + (none.overLimit ? " (over limit)" : "") +
           (none.stopped ? " (stopped)" : "");
}

// Builds the same text without flags, so comparing with it also checks that neither over limit nor
// stopped was reported. Rows that expect a flag append it themselves.
std::string noAnswer(long long code) { return "no answer " + std::to_string(code); }

const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Returns an empty string for 0 times; used to repeat interim answers and chunks up to and past a
// limit.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(HttpExchange, EachWayOfEndingABodyIsReadOrRefused) {
    struct Row {
        const char* name;
        std::string answer;
        // 0 sets no limit. Any other number bounds the body in bytes, and a body of just that size
        // still passes: five bytes under a limit of 5 succeed, six do not.
        std::uint64_t limit;
        std::string expected;
    };
    using Code = http::NoAnswerCode;
    // In the chunk rows sizes are hexadecimal, and what follows a semicolon is dropped: "5" gives
    // "hello", "6;note=1" gives " world", "0" ends it. The last two rows fix both sides of the
    // byte count. Four chunks carrying four body bytes fail under a limit of 5 because their size
    // lines hold 100 KiB each, while five plain chunks, 30 bytes on the wire, pass with 5 bytes of
    // body.
    const Row rows[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, "200 hello"},
        {"in chunks", chunkedHead + "5\r\nhello\r\n6;note=1\r\n world\r\n0\r\n\r\n", 0, "200 hello world"},
        {"in chunks with trailers", chunkedHead + "2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n", 0, "200 ok"},
        {"to the end of the stream", "HTTP/1.0 200 OK\r\n\r\nuntil the end", 0, "200 until the end"},
        {"no body for 204", "HTTP/1.1 204 No Content\r\n\r\n", 0, "204 "},
        {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 0,
         "201 ok"},
        {"a redirect is an answer", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 4\r\n\r\nmove", 0,
         "302 move"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 0, "200 ok"},
        {"within the limit", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 5, "200 hello"},
        // Cut short: never a shorter success.
        {"fewer bytes than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", 0, noAnswer(Code::cutShort)},
        {"cut inside a chunk", chunkedHead + "5\r\nhel", 0, noAnswer(Code::cutShort)},
        {"no last chunk", chunkedHead + "5\r\nhello\r\n", 0, noAnswer(Code::cutShort)},
        {"cut inside the headers", "HTTP/1.1 200 OK\r\nContent-Le", 0, noAnswer(Code::cutShort)},
        {"a chunk size that is no number", chunkedHead + "zz\r\nhello\r\n0\r\n\r\n", 0, noAnswer(Code::badAnswer)},
        {"a chunk longer than it said", chunkedHead + "2\r\nhello\r\n0\r\n\r\n", 0, noAnswer(Code::badAnswer)},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", 0, noAnswer(Code::badAnswer)},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc", 0, noAnswer(Code::badAnswer)},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", 0, noAnswer(Code::badAnswer)},
        {"nothing at all", "", 0, noAnswer(Code::emptyAnswer)},
        // Over the limit, whichever way the body is told.
        {"a declared length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nhello!", 5,
         noAnswer(Code::overLimit) + " (over limit)"},
        {"chunks over the limit", chunkedHead + "3\r\nhel\r\n3\r\nlo!\r\n0\r\n\r\n", 5, noAnswer(Code::overLimit) + " (over limit)"},
        {"a stream over the limit", "HTTP/1.0 200 OK\r\n\r\nhello!", 5, noAnswer(Code::overLimit) + " (over limit)"},
        // Read as strictly as the protocol asks: what one reader takes one
        // way and another reader another way is refused.
        {"a blank before a colon", "HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhello", 0, noAnswer(Code::badAnswer)},
        {"a folded header line", "HTTP/1.1 200 OK\r\nX-A: 1\r\n more\r\nContent-Length: 2\r\n\r\nok", 0,
         noAnswer(Code::badAnswer)},
        {"a minor version that is no digit", "HTTP/1.Z 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, noAnswer(Code::badAnswer)},
        {"chunked in the second coding field", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "2\r\nok\r\n0\r\n\r\n",
         0, "200 ok"},
        {"a coding after chunked, in a second field",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n", 0,
         noAnswer(Code::badAnswer)},
        {"a coding after chunked, in one field", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\nok", 0,
         noAnswer(Code::badAnswer)},
        {"chunked twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "2\r\nok\r\n0\r\n\r\n",
         0, noAnswer(Code::badAnswer)},
        {"a coding other than chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\nok", 0,
         noAnswer(Code::badAnswer)},
        // Interim answers are few, and all heads share one limit.
        {"sixteen interim answers", repeated("HTTP/1.1 100 Continue\r\n\r\n", 16) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         0, "200 ok"},
        {"seventeen interim answers",
         repeated("HTTP/1.1 100 Continue\r\n\r\n", 17) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0,
         noAnswer(Code::badAnswer)},
        {"interim heads past the heads' limit together",
         repeated("HTTP/1.1 100 Continue\r\nX-Pad: " + std::string(100 * 1024, 'p') + "\r\n\r\n", 3) +
             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         0, noAnswer(Code::badAnswer)},
        // Every byte read counts against the limit, not only the body's.
        {"chunk lines that carry what the body may not",
         chunkedHead + repeated("1;" + std::string(100 * 1024, 'x') + "\r\na\r\n", 4) + "0\r\n\r\n", 5,
         noAnswer(Code::overLimit) + " (over limit)"},
        {"small chunks within the limit", chunkedHead + repeated("1\r\na\r\n", 5) + "0\r\n\r\n", 5, "200 aaaaa"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row, so the connection count below belongs to this row alone.
        Answering server(row.answer);
        http::Request request;
        request.url = server.server.url();
        // Keeps a row whose reader wrongly waits for more from hanging; it would then report a
        // time-out instead of the expected code.
        request.idle = 5s;
        request.downloadLimit = row.limit;
        EXPECT_EQ(outcome(http::perform(request)), row.expected);
        EXPECT_EQ(server.server.connections(), 1);  // one exchange, and no redirect followed
    }
}

// The limit holds for a file as well: nothing past it is written, and a body
// streamed in is whole or reported missing.
TEST(HttpExchange, ADownloadToAFileStopsAtItsLimit) {
    testing_support::TempDir tmp;
    const std::string body(300 * 1024, 'b');  // more than one read
    struct Row {
        const char* name;
        std::string answer;
        std::uint64_t limit;
        // A success reads "200 " with nothing after it, because the body goes to the file and not
        // into the response.
        std::string expected;
        // An upper bound, not an exact size: how much is written before the refusal depends on how
        // the bytes arrive. For a declared length over the limit it is 0, since the headers alone
        // decide.
        std::size_t mostWritten;
    };
    std::string chunks;
    // 3e8 is 1000 in hexadecimal. With a limit of 102,400 bytes the row that uses these chunks
    // goes over it in the 103rd one, so the exchange ends there.
    for (std::size_t at = 0; at < body.size(); at += 1000) chunks += "3e8\r\n" + body.substr(at, 1000) + "\r\n";
    const Row rows[] = {
        {"whole", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, 0, "200 ",
         body.size()},
        {"over by its length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         100 * 1024, noAnswer(http::NoAnswerCode::overLimit) + " (over limit)", 0},
        {"over in chunks", chunkedHead + chunks + "0\r\n\r\n", 100 * 1024,
         noAnswer(http::NoAnswerCode::overLimit) + " (over limit)", 100 * 1024},
        {"over to the end", "HTTP/1.0 200 OK\r\n\r\n" + body, 100 * 1024,
         noAnswer(http::NoAnswerCode::overLimit) + " (over limit)", 100 * 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answering server(row.answer);
        const std::string path = tmp / "download";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        http::Request request;
        request.url = server.server.url();
        request.downloadTo = file;
        request.downloadLimit = row.limit;
        EXPECT_EQ(outcome(http::perform(request)), row.expected);
        // The file belongs to the test, and closing it flushes what stdio still buffers. Reading
        // the file back before this could miss its end.
        std::fclose(file);
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_LE(written.size(), row.mostWritten);
        // However much was written must be the unchanged beginning of the body, with no chunk
        // lines mixed in and no gap.
        EXPECT_EQ(written, body.substr(0, written.size()));
        if (row.limit == 0) {
            EXPECT_EQ(written, body);
        }
    }
}

// A length past the limit is refused as soon as it is read: nothing of the
// body is written, and no time is spent waiting for the rest of it.
TEST(HttpExchange, ADeclaredLengthPastTheLimitIsRefusedBeforeAnyByte) {
    testing_support::TempDir tmp;
    // Announces 1,048,576 bytes, sends ten and stays open. A client that read on would run into
    // its 2 second idle time and report a time-out, so the code alone shows that the headers
    // decided.
    RawServer server([](int fd, const std::atomic<bool>& closing) {
        readRequest(fd);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n0123456789");  // and no more
        holdOpen(fd, closing);
    });
    const std::string path = tmp / "download";
    // Both rounds use one server. The second connection is accepted once holdOpen has seen the
    // first client leave.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "to memory");
        std::FILE* file = toFile ? std::fopen(path.c_str(), "wb") : nullptr;
        http::Request request;
        request.url = server.url();
        request.idle = 2s;
        request.downloadTo = file;
        request.downloadLimit = 1000;
        EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::overLimit) + " (over limit)");
        if (file) {
            // The position of the stream counts bytes still in the stdio buffer too, so 0 means
            // nothing was handed to it at all.
            EXPECT_EQ(std::ftell(file), 0);
            std::fclose(file);
        }
    }
}

// What goes on the wire: the method, Host, the caller's headers exactly (an
// empty value too), the body's true length and nothing that asks the server
// to wait.
TEST(HttpExchange, TheRequestCarriesTheCallersHeadersAndItsBody) {
    Answering server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    http::Request request;
    request.method = "PATCH";
    request.url = server.server.url("/api/x?a=1&b=2#not-sent");
    // The caller's own Content-Length is there to be overridden: the body {"k":1} has 7 bytes, and
    // 7 is what must arrive.
    request.headers = {{"Authorization", "Bearer t"}, {"X-Empty", ""}, {"Content-Length", "999"}};
    request.body = "{\"k\":1}";
    EXPECT_EQ(outcome(http::perform(request)), "200 ");
    const Received got = server.first();
    const std::string port = std::to_string(server.server.port());
    // The fragment of the address is gone from the request line, while path and query arrive as
    // written.
    EXPECT_EQ(got.head.substr(0, got.head.find("\r\n")), "PATCH /api/x?a=1&b=2 HTTP/1.1");
    // Line ends on both sides make each search match a whole header line, so a value with
    // something added before or after would not pass.
    for (const std::string& line : {"\r\nHost: 127.0.0.1:" + port + "\r\n", std::string("\r\nAuthorization: Bearer t\r\n"),
                                   std::string("\r\nX-Empty:\r\n"), std::string("\r\nContent-Length: 7\r\n")}) {
        EXPECT_NE(got.head.find(line), std::string::npos) << line << " in\n" << got.head;
    }
    EXPECT_EQ(got.head.find("999"), std::string::npos) << got.head;
    // With an "Expect: 100-continue" the client would hold its body back until the server agreed,
    // and this server answers just once.
    EXPECT_EQ(got.head.find("Expect"), std::string::npos) << got.head;
    EXPECT_EQ(got.body, "{\"k\":1}");
}

TEST(HttpExchange, AHeaderThatWouldSplitTheRequestIsNeverSent) {
    Answering server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // A line break in the value, a line break in the name, an empty name, and a blank in the name.
    // Each is tried alone so that one refusal cannot hide another header being let through.
    for (const auto& header : std::vector<std::pair<std::string, std::string>>{
             {"X-A", "1\r\nX-Injected: 1"}, {"X-A\r\nX-Injected", "1"}, {"", "1"}, {"X A", "1"}}) {
        http::Request request;
        request.url = server.server.url();
        request.headers = {header};
        EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::badRequest));
    }
    http::Request request;
    request.url = server.server.url();
    // The method is the first thing on the wire, so a line break in it would forge a request line
    // just as a header could forge a header.
    request.method = "GET /other HTTP/1.1\r\nX:";
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::badRequest));
    // The checks come before connecting: none of the five requests may have opened a connection,
    // let alone sent part of itself.
    EXPECT_EQ(server.server.connections(), 0);
}

// An upload streams from its file, larger than any one block, and a file
// that ends before its announced size is no finished upload.
TEST(HttpExchange, AnUploadStreamsItsFileAndAShortFileFails) {
    testing_support::TempDir tmp;
    // The three bytes over a round size make the last block a partial one, whichever usual block
    // size the client reads with.
    std::string contents(700 * 1024 + 3, '\0');
    // The pattern repeats after 251 bytes, a prime, so it does not line up with blocks of a power
    // of two. A block sent twice, dropped or swapped therefore changes the contents.
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 7 % 251);
    const std::string path = tmp.write("upload", contents);

    Answering server("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    http::Request request;
    request.method = "PUT";
    request.url = server.server.url();
    request.uploadFrom = file;
    request.uploadSize = contents.size();
    EXPECT_EQ(outcome(http::perform(request)), "201 ");
    std::fclose(file);
    const Received got = server.first();
    EXPECT_NE(got.head.find("\r\nContent-Length: " + std::to_string(contents.size()) + "\r\n"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure prints the size that arrived and not 700 KiB
    // of bytes.
    EXPECT_TRUE(got.body == contents) << got.body.size() << " bytes arrived";

    Answering patient("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
    // Opened again so that reading starts at the first byte; the first upload left its stream at
    // the end.
    file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    request.url = patient.server.url();
    request.uploadFrom = file;
    // Ten bytes more than the file holds. The length is already announced when the file runs out,
    // so the client can neither complete the request nor take an answer to it as success.
    request.uploadSize = contents.size() + 10;
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::cannotRead));
    std::fclose(file);
}

// The idle time is idle time: a server that trickles its answer slower than
// a total time-out would allow still gets it through, as long as it keeps
// above the floor set on its pace.
TEST(HttpExchange, ATrickleIsNotIdle) {
    // Five bytes with 600 ms before each take three seconds in all, three times the idle time, yet
    // no single gap reaches it. A limit on the whole exchange would fail this.
    RawServer server([](int fd, const std::atomic<bool>&) {
        readRequest(fd);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
        for (char c : std::string("slow.")) {
            std::this_thread::sleep_for(600ms);
            sendAll(fd, std::string(1, c));
        }
    });
    http::Request request;
    request.url = server.url();
    request.idle = 1s;
    // One byte every 600 ms is about 1.7 bytes a second, above this floor of 1.
    request.slowest = 1;  // a byte a second: the trickle keeps above it
    EXPECT_EQ(outcome(http::perform(request)), "200 slow.");
}

// A byte now and then keeps an exchange from being idle, but not from being
// ended: below the floor on its pace (bytes a second, averaged over each idle
// time) it times out within about two idle times, wherever the bytes trickle.
TEST(HttpExchange, AnAnswerSlowerThanTheFloorTimesOut) {
    struct Row {
        const char* name;
        std::string head;     // sent at once
        std::string trickle;  // then a piece every 100 ms, this many times (10 s at most)
        int pieces;
        std::uint64_t slowest;
        std::string expected;
    };
    const std::string timedOut = noAnswer(http::NoAnswerCode::timedOut);
    // A piece every 100 ms gives 10 bytes a second for "b", 80 for the header line and 250 for the
    // 25 byte interim answer, all below 1024. With a floor of 1 the interim answers are fast
    // enough and end by their number instead, as the seventeenth is refused. The last row needs
    // 2.5 seconds at 10 bytes a second, twice its floor of 5.
    const Row rows[] = {
        {"a body byte by byte", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", "b", 100, 1024, timedOut},
        {"header lines without end", "HTTP/1.1 200 OK\r\n", "X-A: 1\r\n", 100, 1024, timedOut},
        {"interim answers without end", "", "HTTP/1.1 100 Continue\r\n\r\n", 100, 1,
         noAnswer(http::NoAnswerCode::badAnswer)},
        {"interim answers without end, below the floor", "", "HTTP/1.1 100 Continue\r\n\r\n", 100, 1024, timedOut},
        // Above the floor it goes on until the answer is whole.
        {"a body above its floor", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n", "b", 25, 5,
         "200 " + std::string(25, 'b')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawServer server([&row](int fd, const std::atomic<bool>& closing) {
            readRequest(fd);
            sendAll(fd, row.head);
            for (int i = 0; i < row.pieces && !closing; ++i) {
                // The poll is also the 100 ms pause. The request has been read in full, so
                // anything readable now means that the client closed.
                pollfd one{fd, POLLIN, 0};
                if (::poll(&one, 1, 100) > 0) return;  // the client went
                sendAll(fd, row.trickle);
            }
            holdOpen(fd, closing);
        });
        http::Request request;
        request.url = server.url();
        request.idle = 1s;
        request.slowest = row.slowest;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(http::perform(request)), row.expected);
        // Below the ten seconds that a hundred pieces take, so an exchange that ended just because
        // the server ran out of pieces would fail.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    }
}

TEST(HttpExchange, SilenceEndsInATimeOutAfterOneQuietCall) {
    RawServer silent([](int fd, const std::atomic<bool>& closing) {
        readRequest(fd);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhal");  // then nothing
        holdOpen(fd, closing);
    });
    // The system completes the connection without the server's help, so the client connects, sends
    // its request and waits for the first byte of an answer. The other server goes silent in the
    // middle of a body.
    RawServer deaf([](int, const std::atomic<bool>&) {}, false);  // never even accepts
    for (const RawServer* server : {&silent, &deaf}) {
        // Atomic, so the test does not depend on which thread makes the call.
        std::atomic<int> quiet{0};
        http::Request request;
        request.url = server->url();
        request.idle = 2s;
        // Half the idle time: the quiet call has to come before the time-out, and once, although
        // the silence goes on for as long again.
        request.quietAfter = 1s;
        request.onQuiet = [&] { ++quiet; };
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::timedOut));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(quiet, 1);
        // Slightly under the 2 seconds of idle time, to bear rounding in timers. It catches a
        // client that gives up at the quiet call or as soon as the silence begins.
        EXPECT_GE(took, 1900ms);
        EXPECT_LT(took, 4s);
    }
}

TEST(HttpExchange, AStopEndsTheExchangeWhereverItIs) {
    RawServer silent([](int fd, const std::atomic<bool>& closing) {
        readRequest(fd);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhal");
        holdOpen(fd, closing);
    });
    RawServer deaf([](int, const std::atomic<bool>&) {}, false);
    for (const RawServer* server : {&silent, &deaf}) {
        std::stop_source stop;
        http::Request request;
        request.url = server->url();
        // Long enough that a time-out cannot be what ends the exchange within the 1500 ms allowed
        // below.
        request.idle = 60s;
        request.stop = stop.get_token();
        // The stop has to come from another thread because perform blocks this one. After 300 ms
        // the client is waiting for bytes from either server.
        std::thread asker([&] {
            std::this_thread::sleep_for(300ms);
            stop.request_stop();
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::stopped) + " (stopped)");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
        // The thread uses `stop` by reference, and destroying a thread that was not joined ends
        // the program. The checks before this are EXPECTs, so a failure still reaches the join.
        asker.join();
    }
}

// A body that never makes the client wait (all of it is already in the
// socket's buffers) is stopped between blocks all the same.
TEST(HttpExchange, AStopIsHeardWhileTheBytesKeepComing) {
    const std::string body(1024 * 1024, 'f');
    RawServer generous([&](int fd, const std::atomic<bool>& closing) {
        readRequest(fd);
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        holdOpen(fd, closing);
    });
    // The callbacks of a cookie stream are plain function pointers, so the lambda below cannot
    // capture. This object reaches it through the cookie instead and has to outlive the file.
    struct Asker {
        std::stop_source stop;
    } asker;
    cookie_io_functions_t asks{};
    // Called when the client writes body bytes, so the stop is asked for from inside the download
    // itself. The first call asks, and later ones would merely accept their bytes. It reports the
    // full size as written each time, so a write error cannot be what ends the exchange.
    asks.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
        auto* self = static_cast<Asker*>(cookie);
        if (!self->stop.stop_requested()) {
            self->stop.request_stop();
            std::this_thread::sleep_for(200ms);  // the rest of the body arrives meanwhile
        }
        return ssize_t(size);
    };
    std::FILE* file = fopencookie(&asker, "w", asks);
    ASSERT_TRUE(file);
    // Without a buffer each write of the client reaches the callback at once. With one, stdio
    // could hold bytes back and delay the stop.
    std::setvbuf(file, nullptr, _IONBF, 0);
    http::Request request;
    request.url = generous.url();
    request.downloadTo = file;
    request.stop = asker.stop.get_token();
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::stopped) + " (stopped)");
    std::fclose(file);
}

TEST(HttpExchange, NoServerIsNoAnswer) {
    int port = 0;
    {
        // Taking the port from a server that is then destroyed gives an address on which nothing
        // listens, so connecting is refused at once and no idle time is needed.
        RawServer gone([](int, const std::atomic<bool>&) {}, false);
        port = gone.port();
    }
    http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::couldNotConnect));
    // A scheme the client does not speak has a code of its own, apart from an address that does
    // not parse, such as the one with a blank in its host below.
    request.url = "ftp://127.0.0.1/x";
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::unsupportedScheme));
    request.url = "http://exa mple/";
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::badAddress));
}

// A peer that goes while the request is still being sent ends the exchange
// with no answer; the process is not killed by SIGPIPE on the way.
TEST(HttpExchange, APeerThatHangsUpMidUploadIsNoAnswer) {
    RawServer rude([](int fd, const std::atomic<bool>&) {
        char block[1024];
        (void)::recv(fd, block, sizeof block, 0);
        // Says it is done, then goes with unread bytes: the reset that
        // follows makes the client's next send fail with EPIPE.
        ::shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(100ms);
    });
    http::Request request;
    request.method = "POST";
    request.url = rude.url();
    // Eight MiB are meant to outsize what the socket buffers take in, so the client is still
    // sending when the peer goes after reading at most 1 KiB.
    request.body = std::string(8 * 1024 * 1024, 'u');
    const std::string got = outcome(http::perform(request));
    // Which of the three comes out depends on timing. The failed send may be noticed first, or the
    // reset while reading, or the end of the stream that the peer announced before it went.
    EXPECT_TRUE(got == noAnswer(http::NoAnswerCode::sendFailed) || got == noAnswer(http::NoAnswerCode::receiveFailed) ||
                got == noAnswer(http::NoAnswerCode::emptyAnswer))
        << got;
}

}  // namespace

// ---- TLS, with certificates made for the test -------------------------------

namespace {

// Owns a key and the certificate made for it. The deleters are given here because a unique_ptr
// with a function pointer as deleter cannot be made without one. The object can be moved but not
// copied, so functions take it by reference.
struct Certified {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, X509_free};
};

// Writes one extension from OpenSSL's text form. It returns void because a gtest ASSERT works just
// in such functions; a failure leaves this function and the caller goes on.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    ASSERT_TRUE(extension) << value;
    // X509_add_ext stores a copy, so the extension made here is still ours to free. -1 appends it
    // at the end.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A root when `issuer` is null ("CA:TRUE"), else a server certificate for
// `names` ("DNS:localhost,IP:127.0.0.1"; none at all when empty) signed by it.
Certified certificate(const std::string& commonName, const std::string& names, const Certified* issuer,
                      long validFrom = -3600, long validFor = 86400) {
    // Each certificate of the run gets its own number, since one issuer must not give the same
    // serial number twice.
    static std::atomic<long> serial{1};
    Certified made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.certificate.reset(X509_new());
    X509* cert = made.certificate.get();
    // Versions are counted from zero, so 2 means X.509 version 3, the first one with extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Both times are seconds from now. The defaults start an hour ago and end 23 hours ahead. With
    // validFrom at minus three days and the same one day length, the certificate ended two days
    // ago.
    X509_gmtime_adj(X509_getm_notBefore(cert), validFrom);
    X509_gmtime_adj(X509_getm_notAfter(cert), validFrom + validFor);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // Without an issuer the certificate is its own signer: its issuer name repeats its subject,
    // and its own key signs it below.
    X509* signer = issuer ? issuer->certificate.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (!issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        // Left out altogether when no names are given, which is how the tests get a certificate
        // that has its name in the subject alone.
        if (!names.empty()) addExtension(cert, signer, NID_subject_alt_name, names);
    }
    // Signing comes last because the signature covers everything set above; a field changed
    // afterwards would make the certificate invalid.
    X509_sign(cert, issuer ? issuer->key.get() : made.key.get(), EVP_sha256());
    return made;
}

// The root every test server's good certificate chains to, made once per
// process and trusted through SSL_CERT_FILE before the first secure
// exchange; its file goes with the process.
struct TrustedRoot {
    // Made before the constructor body runs, so the body can write it out. It keeps its private
    // key in memory, to sign the servers' certificates; the file gets the certificate alone.
    Certified root = certificate("Ostrel Test Root", "", nullptr);
    std::string file;

    TrustedRoot() {
        const char* tmp = std::getenv("TMPDIR");
        // The process number in the name keeps test programs that run at the same time from
        // overwriting or deleting each other's root.
        file = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-http-test-root-" + std::to_string(::getpid()) + ".pem";
        std::FILE* out = std::fopen(file.c_str(), "w");
        if (!out) throw std::runtime_error("cannot write " + file);
        PEM_write_X509(out, root.certificate.get());
        std::fclose(out);
        ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    ~TrustedRoot() { ::unlink(file.c_str()); }
};

const Certified& trustedRoot() {
    // Made on the first call and destroyed at exit. The first call also sets the environment
    // variable, so a test has to call this before its first https exchange, even when it has no
    // use for the root itself.
    static TrustedRoot made;
    return made.root;
}

// Serves TLS on loopback with `served`; each request that gets through the
// handshake is answered `answer`.
class TlsServer {
public:
    TlsServer(const Certified& served, std::string answer)
        : TlsServer(served, [this, answer = std::move(answer)](SSL* ssl, int) { answerOne(ssl, answer); }) {}
    // `handle` talks to each client that got through the handshake.
    TlsServer(const Certified& served, std::function<void(SSL* ssl, int fd)> handle)
        : context_(SSL_CTX_new(TLS_server_method()), SSL_CTX_free), handle_(std::move(handle)),
          server_([this](int fd, const std::atomic<bool>&) { serve(fd); }) {
        // The server's thread already runs by now, but the port is chosen by the system and cannot
        // be asked for until this constructor is done, so no client comes before the certificate
        // is in place.
        SSL_CTX_use_certificate(context_.get(), served.certificate.get());
        SSL_CTX_use_PrivateKey(context_.get(), served.key.get());
    }

    int port() const { return server_.port(); }
    // Counts handshakes that completed. A client that refuses the certificate breaks off before
    // that and is not counted.
    int handshakes() const { return handshakes_; }
    std::string lastHead() {
        std::lock_guard lock(mutex_);
        return head_;
    }

private:
    // Runs on RawServer's thread. SSL_set_fd leaves the descriptor with its owner, so SSL_free
    // does not close it and RawServer closes it once. When the handshake fails there is nobody to
    // talk to, and the session is just freed.
    void serve(int fd) {
        SSL* ssl = SSL_new(context_.get());
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            ++handshakes_;
            handle_(ssl, fd);
        }
        SSL_free(ssl);
    }

    void answerOne(SSL* ssl, const std::string& answer) {
        // Reads up to the blank line and keeps what it got even if the client left before that.
        // The head is stored before the answer is written, so lastHead() is ready when the client
        // has its answer.
        std::string data;
        char block[4096];
        while (data.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, block, sizeof block);
            if (n <= 0) break;
            data.append(block, std::size_t(n));
        }
        {
            std::lock_guard lock(mutex_);
            head_ = data;
        }
        SSL_write(ssl, answer.data(), int(answer.size()));
        // Tells the client that the stream ends here on purpose, before the socket is closed.
        SSL_shutdown(ssl);
    }

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    std::function<void(SSL* ssl, int fd)> handle_;
    std::atomic<int> handshakes_{0};
    std::mutex mutex_;
    std::string head_;
    // Last for the same reason as in Answering: its thread uses the context, the handler and the
    // head, so it must be joined before they go.
    RawServer server_;
};

// The body is a word that the proxy test later looks for in what the tunnel carried.
const std::string secretAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret";

TEST(HttpTls, OnlyATrustedCertificateForTheAddressIsAccepted) {
    const Certified& root = trustedRoot();
    // A proper root in every respect except that it is not in the file SSL_CERT_FILE names, so the
    // row that uses it differs from the first in trust alone.
    const Certified stranger = certificate("Someone Else's Root", "", nullptr);
    const auto untrusted = noAnswer(http::NoAnswerCode::untrustedPeer);
    struct Row {
        const char* name;
        // Null asks for a certificate that signs itself, whose names are then left out as well.
        const Certified* issuer;
        std::string names;
        std::string host;
        std::string expected;
        long validFrom = -3600;
    };
    const Row rows[] = {
        {"by address", &root, "DNS:localhost,IP:127.0.0.1", "127.0.0.1", "200 secret"},
        {"by name", &root, "DNS:localhost,IP:127.0.0.1", "localhost", "200 secret"},
        {"by name in capitals", &root, "DNS:localhost", "LOCALHOST", "200 secret"},
        {"for another name", &root, "DNS:elsewhere.test", "localhost", untrusted},
        {"a name for an address", &root, "DNS:127.0.0.1", "127.0.0.1", untrusted},
        {"for another address", &root, "IP:127.0.0.2", "127.0.0.1", untrusted},
        {"from an unknown root", &stranger, "DNS:localhost,IP:127.0.0.1", "127.0.0.1", untrusted},
        {"out of date", &root, "DNS:localhost,IP:127.0.0.1", "127.0.0.1", untrusted, -3 * 86400},
        {"self-signed", nullptr, "", "127.0.0.1", untrusted},
        // A name only in the subject, with no alternative names at all, is
        // read by no browser any more.
        {"a subject's name without alternative names", &root, "", "localhost", untrusted},
        {"a subject's address without alternative names", &root, "", "127.0.0.1", untrusted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without alternative names the subject carries the very host asked for. The refusal then
        // shows that the subject is not consulted, and not merely that it names something else.
        const std::string subject = row.names.empty() ? row.host : std::string("server");
        const Certified served = row.issuer ? certificate(subject, row.names, row.issuer, row.validFrom)
                                            : certificate("127.0.0.1", "", nullptr);
        TlsServer server(served, secretAnswer);
        http::Request request;
        request.url = "https://" + row.host + ":" + std::to_string(server.port()) + "/x";
        request.idle = 5s;
        const auto answer = http::perform(request);
        EXPECT_EQ(outcome(answer), row.expected);
        // The code says that the peer is not trusted; the text must also tell the reader that the
        // certificate is the cause.
        if (auto* none = std::get_if<http::NoAnswer>(&answer); none && row.expected == untrusted) {
            EXPECT_NE(none->text.find("certificate"), std::string::npos) << none->text;
        }
    }
}

TEST(HttpTls, APlainServerOnAnHttpsAddressIsNoAnswer) {
    // Called for its effect on the environment, so that the trust settings are in place whichever
    // test makes the first secure exchange.
    trustedRoot();
    RawServer plain([](int fd, const std::atomic<bool>&) {
        char block[4096];
        (void)::recv(fd, block, sizeof block, 0);  // the client's hello, taken for a request
        sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    });
    http::Request request;
    request.url = "https://127.0.0.1:" + std::to_string(plain.port()) + "/x";
    request.idle = 5s;
    // An answer that is not TLS is a failed handshake and must not be reported as an untrusted
    // certificate.
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::tlsFailed));
}

// As over plain sockets: a peer that goes mid-upload raises no SIGPIPE
// through the TLS layer either.
TEST(HttpTls, APeerThatHangsUpMidUploadIsNoAnswer) {
    // A certificate the client accepts, since the upload starts only after the handshake has
    // succeeded.
    const Certified served = certificate("server", "IP:127.0.0.1", &trustedRoot());
    // Shuts the TCP side without a TLS goodbye, so the client meets a cut stream and, as it keeps
    // sending, a broken one.
    TlsServer rude(served, [](SSL* ssl, int fd) {
        char block[1024];
        (void)SSL_read(ssl, block, sizeof block);
        ::shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(100ms);
    });
    http::Request request;
    request.method = "POST";
    request.url = "https://127.0.0.1:" + std::to_string(rude.port()) + "/x";
    request.body = std::string(8 * 1024 * 1024, 'u');
    const std::string got = outcome(http::perform(request));
    EXPECT_TRUE(got == noAnswer(http::NoAnswerCode::sendFailed) || got == noAnswer(http::NoAnswerCode::receiveFailed) ||
                got == noAnswer(http::NoAnswerCode::emptyAnswer))
        << got;
    // One completed handshake shows that the failure came after it, during the upload, and that
    // the client did not try a second time.
    EXPECT_EQ(rude.handshakes(), 1);
}

// ---- Proxies ----------------------------------------------------------------

// Sets environment variables for the life of the object, then puts back what was there.
class ScopedVariables {
public:
    // A null value removes the variable. The strings passed in need not outlive the constructor,
    // because setenv copies them; callers hand over c_str() of temporaries.
    ScopedVariables(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // Copied into a string at once, since the pointer from getenv may no longer hold once
            // setenv has changed the variable.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        }
    }
    ~ScopedVariables() {
        // A variable that was absent is removed again instead of being left empty. Objects in
        // nested scopes undo their changes in reverse order, so an inner one hands back the outer
        // one's value.
        for (const auto& [name, old] : saved_) old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An http proxy: a CONNECT opens a tunnel to `tunnelPort` on loopback
// (whatever the name asked), anything else is answered "proxied" itself.
// It keeps each first line and every byte it carried through a tunnel.
class Proxy {
public:
    explicit Proxy(int tunnelPort, bool refusing = false)
        : tunnelPort_(tunnelPort), refusing_(refusing),
          server_([this](int fd, const std::atomic<bool>& closing) { serve(fd, closing); }) {}

    // In the form the proxy variables take, with the scheme in front.
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    std::vector<std::string> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Both directions of the tunnel in one string, in the order the bytes were read.
    std::string carried() {
        std::lock_guard lock(mutex_);
        return carried_;
    }

private:
    void serve(int fd, const std::atomic<bool>& closing) {
        const Received got = readRequest(fd);
        {
            std::lock_guard lock(mutex_);
            // Noted before the proxy answers in any way, so a finished exchange has already left
            // its line here, a refused one too.
            asked_.push_back(got.head.substr(0, got.head.find("\r\n")));
        }
        if (got.head.rfind("CONNECT ", 0) != 0) return sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied");
        // Refuses after noting the request and without opening a connection to the target.
        if (refusing_) return sendAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(std::uint16_t(tunnelPort_));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Success is announced once the target is connected. From then on the bytes belong to the
        // two ends, and the proxy adds nothing of its own. If connecting fails, the client just
        // sees the connection close.
        if (::connect(out, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
            sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
            relay(fd, out, closing);
        }
        ::close(out);
    }

    void relay(int a, int b, const std::atomic<bool>& closing) {
        // One thread serves both directions. The end of either side ends the tunnel, and a hang-up
        // or an error shows up in revents as well, so recv reports it and the loop does not spin.
        pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char block[16384];
        while (!closing) {
            if (::poll(both, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!both[i].revents) continue;
                const ssize_t n = ::recv(both[i].fd, block, sizeof block, 0);
                if (n <= 0) return;
                {
                    std::lock_guard lock(mutex_);
                    carried_.append(block, std::size_t(n));
                }
                // With two entries, 1 - i is the other side. What was read is sent on in full
                // before the next poll.
                sendAll(both[1 - i].fd, std::string_view(block, std::size_t(n)));
            }
        }
    }

    int tunnelPort_;
    bool refusing_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
    std::string carried_;
    RawServer server_;
};

// https through the proxy's tunnel, with TLS end to end: the proxy carries
// bytes it cannot read, and the name is resolved at the far end, not here.
TEST(HttpProxy, HttpsGoesThroughATunnelAndThisComputerNever) {
    const Certified& root = trustedRoot();
    // The name vault.test is one that does not resolve, so a client that looked it up here would
    // fail before reaching the proxy. The address entry serves the direct request further down.
    const Certified served = certificate("server", "DNS:vault.test,IP:127.0.0.1", &root);
    TlsServer server(served, secretAnswer);
    Proxy proxy(server.port());
    const std::string port = std::to_string(server.port());
    // The other variables are removed, not ignored, because settings of the machine running the
    // test could otherwise choose another proxy or switch this one off.
    ScopedVariables environment{{"https_proxy", proxy.address().c_str()}, {"HTTPS_PROXY", nullptr},
                                {"all_proxy", nullptr}, {"ALL_PROXY", nullptr}, {"no_proxy", nullptr},
                                {"NO_PROXY", nullptr}};

    http::Request request;
    request.url = "https://vault.test:" + port + "/x";
    request.idle = 5s;
    EXPECT_EQ(outcome(http::perform(request)), "200 secret");
    EXPECT_EQ(proxy.asked(), std::vector<std::string>{"CONNECT vault.test:" + port + " HTTP/1.1"});
    // Inside the tunnel the server is addressed by its own name and port, with no trace of the
    // proxy's address.
    EXPECT_NE(server.lastHead().find("\r\nHost: vault.test:" + port + "\r\n"), std::string::npos) << server.lastHead();
    // The proxy must have carried nothing but encrypted bytes: neither the request line nor the
    // body may be readable in them.
    EXPECT_EQ(proxy.carried().find("GET /x"), std::string::npos);
    EXPECT_EQ(proxy.carried().find("secret"), std::string::npos);

    request.url = "https://127.0.0.1:" + port + "/x";
    EXPECT_EQ(outcome(http::perform(request)), "200 secret");
    EXPECT_EQ(proxy.asked().size(), 1u);

    Proxy refusing(server.port(), true);
    // Overrides just https_proxy; the variables removed above stay removed while both objects
    // live.
    ScopedVariables refused{{"https_proxy", refusing.address().c_str()}};
    request.url = "https://vault.test:" + port + "/x";
    EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::proxyRefused));
}

// Plain http through the proxy asks it for the whole address; an address
// no_proxy lists is reached directly. [::ffff:127.0.0.1] is this computer
// without looking like it, so it stands for a host elsewhere.
TEST(HttpProxy, PlainHttpAsksTheProxyUnlessNoProxyListsTheHost) {
    Answering direct("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect");
    // Port 0 leads nowhere, which does no harm as plain http is answered by the proxy itself and
    // no tunnel is opened.
    Proxy proxy(0);
    const std::string port = std::to_string(direct.server.port());
    http::Request request;
    request.url = "http://[::ffff:127.0.0.1]:" + port + "/y?q=1";
    request.idle = 5s;
    {
        ScopedVariables environment{{"http_proxy", proxy.address().c_str()}, {"no_proxy", nullptr}, {"NO_PROXY", nullptr}};
        EXPECT_EQ(outcome(http::perform(request)), "200 proxied");
        // To a proxy the request line carries the full address, scheme and port included, because
        // the path alone would not tell it where to go.
        EXPECT_EQ(proxy.asked(), std::vector<std::string>{"GET http://[::ffff:127.0.0.1]:" + port + "/y?q=1 HTTP/1.1"});
    }
    // The exact address, a range in a list with a blank after the comma, and the star for
    // everything. The /104 covers the 96 bits that mark a mapped IPv4 address and the 8 bits of
    // 127.
    for (const char* list : {"::ffff:127.0.0.1", "example.com, ::ffff:127.0.0.0/104", "*"}) {
        SCOPED_TRACE(list);
        ScopedVariables environment{{"http_proxy", proxy.address().c_str()}, {"no_proxy", list}};
        EXPECT_EQ(outcome(http::perform(request)), "200 direct");
    }
    // Counted after all three lists: the single request is the one from before no_proxy was set.
    EXPECT_EQ(proxy.asked().size(), 1u);
    {
        // A proxy of a kind the client does not speak is an error and must not lead to a direct
        // connection behind the user's back.
        ScopedVariables environment{{"http_proxy", "socks5://127.0.0.1:1"}, {"no_proxy", nullptr}, {"NO_PROXY", nullptr}};
        EXPECT_EQ(outcome(http::perform(request)), noAnswer(http::NoAnswerCode::unsupportedScheme));
    }
}

TEST(HttpProxy, TheEnvironmentNamesTheProxyAsCommandLineToolsRead) {
    struct Row {
        const char* name;
        const char* url;
        // Stands in for the environment. proxyFor gets its variables through a function, so these
        // rows touch nothing in the process and need no restoring.
        std::map<std::string, std::string> variables;
        std::string proxy;
    };
    // Every variable names a proxy, so an empty result for this computer's addresses comes from
    // the address and not from a missing setting.
    const std::map<std::string, std::string> all = {{"http_proxy", "h"}, {"https_proxy", "s"}, {"all_proxy", "a"}};
    // The order is the scheme's own variable in lower case, then in capitals, then the one for all
    // schemes, and an empty value counts as unset. HTTP_PROXY in capitals is left out because CGI
    // programs receive a request's Proxy header under that name. For no_proxy, names match on
    // whole labels: example.com covers git.example.com but not badexample.com.
    const Row rows[] = {
        {"https", "https://example.com/", {{"https_proxy", "s"}}, "s"},
        {"https in capitals", "https://example.com/", {{"HTTPS_PROXY", "S"}}, "S"},
        {"https prefers lower case", "https://example.com/", {{"https_proxy", "s"}, {"HTTPS_PROXY", "S"}}, "s"},
        {"https ignores http's", "https://example.com/", {{"http_proxy", "h"}}, ""},
        {"http", "http://example.com/", {{"http_proxy", "h"}}, "h"},
        {"http never in capitals", "http://example.com/", {{"HTTP_PROXY", "H"}}, ""},
        {"all", "http://example.com/", {{"all_proxy", "a"}}, "a"},
        {"all in capitals", "https://example.com/", {{"ALL_PROXY", "A"}}, "A"},
        {"an empty one is none", "https://example.com/", {{"https_proxy", ""}, {"all_proxy", "a"}}, "a"},
        {"none", "https://example.com/", {}, ""},
        // This computer, however spelt, is reached directly.
        {"127.0.0.1", "http://127.0.0.1:9/", all, ""},
        {"127.1.2.3", "https://127.1.2.3/", all, ""},
        {"localhost", "https://LocalHost:9/", all, ""},
        {"under localhost", "https://vault.localhost/", all, ""},
        {"[::1]", "http://[::1]:9/", all, ""},
        // no_proxy: names and what lies under them, addresses and ranges.
        {"a listed name", "https://example.com/", {{"https_proxy", "s"}, {"no_proxy", "example.com"}}, ""},
        {"under a listed name", "https://git.example.com/", {{"https_proxy", "s"}, {"no_proxy", "example.com"}}, ""},
        {"under a dotted name", "https://git.example.com/", {{"https_proxy", "s"}, {"no_proxy", ".example.com"}}, ""},
        {"a dotted name itself", "https://example.com/", {{"https_proxy", "s"}, {"no_proxy", ".example.com"}}, ""},
        {"letter case", "https://Git.Example.COM./", {{"https_proxy", "s"}, {"no_proxy", "example.com"}}, ""},
        {"a name that only ends alike", "https://badexample.com/", {{"https_proxy", "s"}, {"no_proxy", "example.com"}}, "s"},
        {"a list", "https://b.test/", {{"https_proxy", "s"}, {"no_proxy", "a.test, b.test,c.test"}}, ""},
        {"everything", "https://b.test/", {{"https_proxy", "s"}, {"no_proxy", "*"}}, ""},
        {"in capitals", "https://b.test/", {{"https_proxy", "s"}, {"NO_PROXY", "b.test"}}, ""},
        {"a range", "https://10.1.2.3/", {{"https_proxy", "s"}, {"no_proxy", "10.0.0.0/8"}}, ""},
        {"outside the range", "https://11.1.2.3/", {{"https_proxy", "s"}, {"no_proxy", "10.0.0.0/8"}}, "s"},
        {"an address", "https://192.0.2.1/", {{"https_proxy", "s"}, {"no_proxy", "192.0.2.1"}}, ""},
        {"another address", "https://192.0.2.2/", {{"https_proxy", "s"}, {"no_proxy", "192.0.2.1"}}, "s"},
        {"an IPv6 range", "https://[2001:db8::5]/", {{"https_proxy", "s"}, {"no_proxy", "2001:db8::/32"}}, ""},
        {"a name is no address", "https://192.0.2.1/", {{"https_proxy", "s"}, {"no_proxy", "example.com"}}, "s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto url = http::detail::parseUrl(row.url);
        ASSERT_TRUE(url);
        // Answers as getenv does: null for a missing variable, which differs from an empty one.
        // The pointer leads into the row's map, which outlives the call.
        const auto variable = [&](const char* name) -> const char* {
            auto found = row.variables.find(name);
            return found == row.variables.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(http::detail::proxyFor(*url, variable), row.proxy);
    }
}

}  // namespace

// ---- The addresses of a host, tried in turn and side by side ----------------

namespace {

using http::detail::Endpoint;

// Builds a socket address from numeric text without asking a resolver. A colon decides for IPv6,
// as no IPv4 address has one. The size is set along with the family because connect needs the
// length of the structure in use, not of the storage around it.
Endpoint endpoint(const char* address, int port) {
    Endpoint out;
    if (std::strchr(address, ':')) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&out.address);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET6, address, &six->sin6_addr);
        out.size = sizeof(sockaddr_in6);
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&out.address);
        four->sin_family = AF_INET;
        four->sin_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET, address, &four->sin_addr);
        out.size = sizeof(sockaddr_in);
    }
    return out;
}

std::string nameOf(const Endpoint& endpoint) {
    // Large enough for either family and zeroed, so a failed conversion gives an empty name. The
    // port is left out, since the order of addresses does not depend on it.
    char text[INET6_ADDRSTRLEN] = {};
    if (endpoint.address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&endpoint.address)->sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&endpoint.address)->sin_addr, text, sizeof text);
    return text;
}

TEST(HttpAddressOrder, FamiliesTakeTurnsIPv6First) {
    struct Row {
        const char* name;
        std::vector<const char*> resolved;
        std::vector<const char*> tried;
    };
    // In "mixed" the IPv6 list is ::1, ::2 and the IPv4 list .1, .2, .3. Taking from them in turn
    // gives ::1, .1, ::2, .2, and what is left of the longer list follows: .3. Within a family the
    // resolver's order is kept.
    const Row rows[] = {
        {"one", {"192.0.2.1"}, {"192.0.2.1"}},
        {"one family", {"192.0.2.1", "192.0.2.2", "192.0.2.3"}, {"192.0.2.1", "192.0.2.2", "192.0.2.3"}},
        {"IPv4 given first", {"192.0.2.1", "192.0.2.2", "2001:db8::1", "2001:db8::2"},
         {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"}},
        {"more of one family", {"2001:db8::1", "2001:db8::2", "2001:db8::3", "192.0.2.1"},
         {"2001:db8::1", "192.0.2.1", "2001:db8::2", "2001:db8::3"}},
        {"mixed", {"192.0.2.1", "2001:db8::1", "192.0.2.2", "192.0.2.3", "2001:db8::2"},
         {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2", "192.0.2.3"}},
        {"none", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Endpoint> resolved;
        // Any port would do here, as the comparison is made by address alone.
        for (const char* address : row.resolved) resolved.push_back(endpoint(address, 443));
        std::vector<std::string> tried;
        for (const Endpoint& one : http::detail::tryingOrder(resolved)) tried.push_back(nameOf(one));
        EXPECT_EQ(tried, std::vector<std::string>(row.tried.begin(), row.tried.end()));
    }
}

// A listener whose queue is full: the handshake of a new connection is
// dropped unanswered, as on a route that leads nowhere, and its connect
// hangs until it gives up.
class Blackhole {
public:
    Blackhole() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // A backlog of 0 asks for the shortest queue there is, so a few connections fill it.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        // Fill the queue: connections that complete until one no longer does.
        for (int i = 0; i < 8; ++i) {
            // Non-blocking, so that connect returns at once and the poll below decides whether the
            // connection completes within 300 ms.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers_.push_back(fd);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), size);
            pollfd one{fd, POLLOUT, 0};
            if (::poll(&one, 1, 300) == 0) break;  // this one hangs: the queue is full
        }
    }
    ~Blackhole() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    // Held open until the destructor, the attempt that hangs included, so each descriptor is
    // closed once.
    std::vector<int> fillers_;
};

// Tells which of several servers on one address a connection reached. The error value -1 equals no
// port, so a comparison with it fails.
int peerPort(int fd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return -1;
    return ntohs(peer.sin_port);
}

// The first address swallows the connection attempt; the next one is tried
// a moment later instead of after the idle time, and the first to answer is
// the connection. The idle time still bounds the whole.
TEST(HttpAddressOrder, AnAddressThatNeverAnswersIsPassedByForTheNext) {
    Blackhole nowhere;
    // It need not accept: the system completes the handshake into the backlog, and a completed
    // connection is all that connectAny looks for.
    RawServer good([](int, const std::atomic<bool>&) {}, false);
    http::Request request;
    request.idle = 20s;
    {
        const auto started = std::chrono::steady_clock::now();
        auto connected = http::detail::connectAny({endpoint("127.0.0.1", nowhere.port()), endpoint("127.0.0.1", good.port())},
                                                  request, "test.example");
        const auto took = std::chrono::steady_clock::now() - started;
        // The text after the check is evaluated only when it fails. On success std::get for the
        // other alternative would throw.
        ASSERT_TRUE(std::holds_alternative<platform::Fd>(connected)) << std::get<http::NoAnswer>(connected).text;
        EXPECT_EQ(peerPort(std::get<platform::Fd>(connected).get()), good.port());
        EXPECT_LT(took, 5s) << "waited for the first address instead of trying the next";
    }
    {
        // Alone, the address that never answers is given up after the idle time.
        request.idle = 1s;
        const auto started = std::chrono::steady_clock::now();
        // With no other address to turn to, the attempt still ends by itself, and as a time-out,
        // which keeps it apart from the refusal tested below.
        auto connected = http::detail::connectAny({endpoint("127.0.0.1", nowhere.port())}, request, "test.example");
        ASSERT_TRUE(std::holds_alternative<http::NoAnswer>(connected));
        EXPECT_EQ(std::get<http::NoAnswer>(connected).code, http::NoAnswerCode::timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
    {
        // A refusal passes to the next address at once.
        int gone = 0;
        {
            RawServer closed([](int, const std::atomic<bool>&) {}, false);
            gone = closed.port();
        }
        // Back to a long idle time, so that a time-out cannot stand in for the refusal.
        request.idle = 20s;
        auto connected = http::detail::connectAny({endpoint("127.0.0.1", gone), endpoint("127.0.0.1", good.port())},
                                                  request, "test.example");
        ASSERT_TRUE(std::holds_alternative<platform::Fd>(connected));
        EXPECT_EQ(peerPort(std::get<platform::Fd>(connected).get()), good.port());
        // When the last address refuses as well, the refusal is what is reported, not a time-out.
        auto refused = http::detail::connectAny({endpoint("127.0.0.1", gone)}, request, "test.example");
        ASSERT_TRUE(std::holds_alternative<http::NoAnswer>(refused));
        EXPECT_EQ(std::get<http::NoAnswer>(refused).code, http::NoAnswerCode::couldNotConnect);
    }
}

}  // namespace

// ---- Names in certificates, reached through a proxy -------------------------

namespace {

// Names that do not resolve here reach the test server through a proxy's
// tunnel; a wildcard stands for one whole label, never part of one.
TEST(HttpTls, AWildcardStandsForAWholeLabelOnly) {
    const Certified& root = trustedRoot();
    struct Row {
        const char* names;
        const char* host;
        bool accepted;
    };
    // The star stands for "git" but not for "a.git", which is two labels. With other letters
    // beside it in the label it is accepted for nothing, although each of the three patterns would
    // match "git" as a plain text pattern. The last row shows that the setup works without a
    // wildcard.
    const Row rows[] = {
        {"DNS:*.example.test", "git.example.test", true},
        {"DNS:*.example.test", "a.git.example.test", false},
        {"DNS:g*.example.test", "git.example.test", false},
        {"DNS:*t.example.test", "git.example.test", false},
        {"DNS:g*t.example.test", "git.example.test", false},
        {"DNS:git.example.test", "git.example.test", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.names) + " for " + row.host);
        const Certified served = certificate("server", row.names, &root);
        TlsServer server(served, secretAnswer);
        // The tunnel leads to this row's server whatever name is asked for, so the client checks
        // the certificate against a name that no resolver knows.
        Proxy proxy(server.port());
        ScopedVariables environment{{"https_proxy", proxy.address().c_str()}, {"HTTPS_PROXY", nullptr},
                                    {"all_proxy", nullptr}, {"ALL_PROXY", nullptr}, {"no_proxy", nullptr},
                                    {"NO_PROXY", nullptr}};
        http::Request request;
        request.url = "https://" + std::string(row.host) + ":" + std::to_string(server.port()) + "/x";
        request.idle = 5s;
        // A refusal has to be the untrusted peer code; another failure, such as a name that did
        // not resolve, would not count as one.
        EXPECT_EQ(outcome(http::perform(request)), row.accepted ? "200 secret" : noAnswer(http::NoAnswerCode::untrustedPeer));
    }
}

}  // namespace
