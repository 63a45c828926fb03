#include "platform/Http.h"

#include "platform/Fd.h"
#include "platform/Text.h"
#include "platform/detail/HttpAnswer.h"
#include "platform/detail/HttpUrl.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::http {

namespace {

using detail::Url;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Reads and writes go through buffers this large: a big transfer costs a
// few system calls per block, never work per byte.
constexpr std::size_t blockSize = 128 * 1024;
// The longest a status line and headers may run before the answer is
// taken for garbage.
constexpr std::size_t headLimit = 256 * 1024;
// Interim answers (1xx) one final answer may follow; a server that keeps
// sending them is holding the exchange, not answering it.
constexpr int interimLimit = 16;
// How long a wait may last before the stop token is looked at again.
constexpr auto stopCheck = 250ms;

// How an exchange ended without an answer, carried out of the depths of
// reading and writing to perform().
struct Failed {
    NoAnswer noAnswer;
};

[[noreturn]] void fail(long long code, std::string text) { throw Failed{NoAnswer{code, std::move(text)}}; }

std::string systemText(int error) { return std::strerror(error); }

// The newest OpenSSL error as text, or `fallback` when it left none.
std::string tlsText(const std::string& fallback) {
    const unsigned long error = ERR_get_error();
    ERR_clear_error();
    if (error == 0) return fallback;
    char text[256] = {};
    ERR_error_string_n(error, text, sizeof text);
    return fallback + ": " + text;
}

// ---- The clock of one exchange: idle time-out, quiet call, stop ----------

class Watch {
public:
    explicit Watch(const Request& request)
        : request_(request), idle_(std::max<std::chrono::seconds>(request.idle, 1s)) {
        if (request.onQuiet && request.quietAfter.count() > 0 && request.quietAfter < idle_)
            quietAfter_ = request.quietAfter;
    }

    // `bytes` went either way (none for a connection made).
    void moved(std::size_t bytes = 0) {
        last_ = Clock::now();
        windowBytes_ += bytes;
    }

    // Between blocks: a transfer whose bytes never make it wait still
    // hears a stop.
    void stopIfAsked() const {
        if (request_.stop.stop_requested()) throw Failed{stopped()};
    }

    // Ends the exchange when a stop was asked or nothing has moved for the
    // idle time; tells the caller once when it has been quiet a while.
    // Returns how long one may wait before asking again.
    Clock::duration check() {
        while (true) {
            if (request_.stop.stop_requested()) throw Failed{stopped()};
            const auto quiet = Clock::now() - last_;
            if (quiet >= idle_) {
                fail(NoAnswerCode::timedOut, "Operation timed out: nothing arrived for " +
                                                 std::to_string(request_.idle.count()) + " seconds");
            }
            checkPace();
            auto slice = std::min<Clock::duration>(stopCheck, idle_ - quiet);
            if (!quietAfter_ || toldQuiet_) return slice;
            if (quiet < *quietAfter_) return std::min<Clock::duration>(slice, *quietAfter_ - quiet);
            toldQuiet_ = true;
            request_.onQuiet();
        }
    }

    // Waits until `fd` is ready for `events`; a stop or the idle time-out
    // ends the exchange instead.
    void wait(int fd, short events) {
        while (true) {
            const auto slice = check();
            pollfd one{fd, events, 0};
            const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
            const int ready = ::poll(&one, 1, std::max(ms, 1));
            if (ready > 0) return;
            if (ready < 0 && errno != EINTR) fail(NoAnswerCode::receiveFailed, "poll: " + systemText(errno));
        }
    }

    static NoAnswer stopped() { return NoAnswer{NoAnswerCode::stopped, "The transfer was stopped", true}; }

private:
    // A byte now and then is not idle, yet it would hold the exchange for
    // ever: over each idle time, fewer bytes than the request's floor ends it.
    void checkPace() {
        if (request_.slowest == 0) return;
        const auto now = Clock::now();
        if (now - windowStart_ < idle_) return;
        const auto seconds = std::uint64_t(idle_.count());
        const std::uint64_t least =
            request_.slowest > UINT64_MAX / seconds ? UINT64_MAX : request_.slowest * seconds;
        if (windowBytes_ < least) {
            fail(NoAnswerCode::timedOut, "Operation too slow: " + std::to_string(windowBytes_) + " bytes in " +
                                             std::to_string(seconds) + " seconds, fewer than " +
                                             std::to_string(request_.slowest) + " a second");
        }
        windowStart_ = now;
        windowBytes_ = 0;
    }

    const Request& request_;
    std::chrono::seconds idle_;
    std::optional<std::chrono::seconds> quietAfter_;
    bool toldQuiet_ = false;
    Clock::time_point last_ = Clock::now();
    Clock::time_point windowStart_ = last_;
    std::uint64_t windowBytes_ = 0;
};

// ---- Names to addresses ---------------------------------------------------

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using Addresses = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// getaddrinfo cannot be interrupted, so a name is looked up on a thread of
// its own while the exchange keeps an eye on its stop token and idle time;
// a lookup given up on finishes alone and frees what it found.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo* found = nullptr;
    ~Lookup() {
        if (found) freeaddrinfo(found);
    }
};

Addresses resolve(const std::string& host, std::uint16_t port, Watch& watch, long long failureCode) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0) return Addresses(found);

    hints.ai_flags = AI_NUMERICSERV;
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service, hints] {
            addrinfo* result = nullptr;
            const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
            std::lock_guard lock(lookup->mutex);
            lookup->status = status;
            lookup->found = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        fail(failureCode, "Could not resolve host: " + host + " (" + error.what() + ")");
    }

    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
        const auto slice = watch.check();
        lookup->done.wait_for(lock, slice);
    }
    if (lookup->status != 0 || !lookup->found)
        fail(failureCode, "Could not resolve host: " + host + " (" + gai_strerror(lookup->status) + ")");
    return Addresses(std::exchange(lookup->found, nullptr));
}

using detail::Endpoint;

std::vector<Endpoint> endpointsOf(const addrinfo* list) {
    std::vector<Endpoint> out;
    for (const addrinfo* address = list; address; address = address->ai_next) {
        if (address->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Endpoint endpoint;
        std::memcpy(&endpoint.address, address->ai_addr, address->ai_addrlen);
        endpoint.size = address->ai_addrlen;
        out.push_back(endpoint);
    }
    return out;
}

// How long an attempt to connect has on its own before the next address is
// tried beside it: a route that drops the handshake costs a moment, not the
// idle time.
constexpr auto nextAttemptAfter = 250ms;

// One connection attempt under way.
struct Attempt {
    Fd socket;
};

// Starts connecting to `endpoint`; the attempt, or nothing when it failed at
// once (its error kept in `lastError`). `connected` says it is whole already.
std::optional<Attempt> startAttempt(const Endpoint& endpoint, int& lastError, bool& connected) {
    connected = false;
    Fd socket(::socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        lastError = errno;
        return std::nullopt;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.size) == 0) {
        connected = true;
    } else if (errno != EINPROGRESS) {
        lastError = errno;
        return std::nullopt;
    }
    return Attempt{std::move(socket)};
}

Fd chosen(Fd socket, Watch& watch) {
    const int on = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    watch.moved();
    return socket;
}

// The addresses raced as RFC 8305 has it: each in trying order, the next one
// started whenever the last has had its moment or has failed, all of them
// left under way; the first to connect is kept and the others closed. The
// idle time bounds the whole.
Fd firstToConnect(const std::vector<Endpoint>& endpoints, Watch& watch, const std::string& name) {
    int lastError = ECONNREFUSED;
    std::vector<Attempt> pending;
    std::size_t next = 0;
    auto nextAt = Clock::now();
    while (true) {
        if (next < endpoints.size() && (pending.empty() || Clock::now() >= nextAt)) {
            bool connected = false;
            auto attempt = startAttempt(endpoints[next++], lastError, connected);
            if (!attempt) continue;  // failed at once: the next one now
            if (connected) return chosen(std::move(attempt->socket), watch);
            pending.push_back(std::move(*attempt));
            nextAt = Clock::now() + nextAttemptAfter;
            continue;
        }
        if (pending.empty())
            fail(NoAnswerCode::couldNotConnect, "Couldn't connect to server " + name + ": " + systemText(lastError));

        auto slice = watch.check();
        if (next < endpoints.size()) slice = std::min<Clock::duration>(slice, std::max<Clock::duration>(nextAt - Clock::now(), 0ms));
        std::vector<pollfd> polls;
        for (const Attempt& attempt : pending) polls.push_back(pollfd{attempt.socket.get(), POLLOUT, 0});
        const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
        const int ready = ::poll(polls.data(), nfds_t(polls.size()), std::max(ms, 1));
        if (ready < 0 && errno != EINTR) fail(NoAnswerCode::couldNotConnect, "poll: " + systemText(errno));
        if (ready <= 0) continue;
        for (std::size_t i = polls.size(); i-- > 0;) {
            if (polls[i].revents == 0) continue;
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            if (error == 0) return chosen(std::move(pending[i].socket), watch);
            lastError = error;
            pending.erase(pending.begin() + std::ptrdiff_t(i));
            nextAt = Clock::now();  // a failure makes way for the next at once
        }
    }
}

Fd connectTo(const Url& where, Watch& watch, long long unresolvedCode) {
    Addresses addresses = resolve(where.bareHost(), where.portNumber(), watch, unresolvedCode);
    return firstToConnect(detail::tryingOrder(endpointsOf(addresses.get())), watch, where.hostHeader());
}

// ---- TLS ------------------------------------------------------------------

// One context for every exchange, made on first use: the system's trust
// store (SSL_CERT_FILE and SSL_CERT_DIR are honoured), peers always
// verified, nothing older than TLS 1.2.
SSL_CTX* clientContext() {
    static SSL_CTX* context = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        if (!made) return;
        if (SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION) != 1 || SSL_CTX_set_default_verify_paths(made) != 1) {
            SSL_CTX_free(made);
            return;
        }
        SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        context = made;
    });
    return context;
}

// The socket under TLS. OpenSSL's own socket BIO writes with write(), which
// raises SIGPIPE when the peer has gone; this one sends with MSG_NOSIGNAL
// and counts every byte that moves as a sign of life for the idle watch.
struct SocketLink {
    int fd;
    Watch* watch;
    int error = 0;
};

int linkWrite(BIO* bio, const char* data, int size) {
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(link->fd, data, std::size_t(size), MSG_NOSIGNAL);
    if (sent > 0) {
        link->watch->moved(std::size_t(sent));
        return int(sent);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_write(bio);
    else link->error = errno;
    return -1;
}

int linkRead(BIO* bio, char* data, int size) {
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t read = ::recv(link->fd, data, std::size_t(size), 0);
    if (read > 0) {
        link->watch->moved(std::size_t(read));
        return int(read);
    }
    if (read == 0) return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_read(bio);
    else link->error = errno;
    return -1;
}

long linkControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* linkMethod() {
    static BIO_METHOD* method = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ostrel socket");
        if (!method) return;
        BIO_meth_set_write(method, linkWrite);
        BIO_meth_set_read(method, linkRead);
        BIO_meth_set_ctrl(method, linkControl);
        BIO_meth_set_create(method, [](BIO* bio) {
            BIO_set_init(bio, 1);
            return 1;
        });
    });
    return method;
}

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// ---- The connection: plain or TLS, read and written in blocks -------------

class Connection {
public:
    Connection(Fd socket, Watch& watch) : socket_(std::move(socket)), watch_(watch), link_{socket_.get(), &watch} {}
    ~Connection() {
        if (ssl_) {
            ERR_clear_error();
            SSL_shutdown(ssl_.get());  // a courtesy: one try, never waited on
            ERR_clear_error();
        }
    }

    // TLS to `url`'s host over this connection: its certificate must chain
    // to a trusted root and name that host (or that address).
    void startTls(const Url& url) {
        SSL_CTX* context = clientContext();
        BIO_METHOD* method = linkMethod();
        if (!context || !method) fail(NoAnswerCode::tlsFailed, tlsText("TLS could not be set up"));
        ssl_.reset(SSL_new(context));
        BIO* bio = ssl_ ? BIO_new(method) : nullptr;
        if (!bio) fail(NoAnswerCode::tlsFailed, tlsText("TLS could not be set up"));
        BIO_set_data(bio, &link_);
        SSL_set_bio(ssl_.get(), bio, bio);
        const std::string host = url.bareHost();
        // Names as browsers match them: a wildcard stands for a whole label,
        // and a certificate without alternative names names nothing, whatever
        // its subject says.
        X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl_.get()),
                                        X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
        const bool named = url.hostIsAddress()
                               ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), host.c_str()) == 1
                               : SSL_set1_host(ssl_.get(), host.c_str()) == 1 &&
                                     SSL_set_tlsext_host_name(ssl_.get(), host.c_str()) == 1;
        if (!named) fail(NoAnswerCode::tlsFailed, tlsText("TLS could not be set up for " + host));
        while (true) {
            ERR_clear_error();
            const int result = SSL_connect(ssl_.get());
            if (result == 1) return;
            const int error = SSL_get_error(ssl_.get(), result);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                watch_.wait(socket_.get(), error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
            const long verified = SSL_get_verify_result(ssl_.get());
            if (verified != X509_V_OK) {
                ERR_clear_error();
                fail(NoAnswerCode::untrustedPeer, "The server's certificate for " + host + " was not accepted: " +
                                                      X509_verify_cert_error_string(verified));
            }
            fail(NoAnswerCode::tlsFailed, tlsText("The secure connection to " + host + " failed" + linkProblem()));
        }
    }

    void write(const char* data, std::size_t size) {
        while (size > 0) {
            watch_.stopIfAsked();
            const std::size_t sent = ssl_ ? writeTls(data, size) : writePlain(data, size);
            data += sent;
            size -= sent;
        }
    }
    void write(std::string_view text) { write(text.data(), text.size()); }

    // Some bytes, or 0 when the peer closed cleanly.
    std::size_t read(char* data, std::size_t size) {
        watch_.stopIfAsked();
        return ssl_ ? readTls(data, size) : readPlain(data, size);
    }

private:
    std::size_t writePlain(const char* data, std::size_t size) {
        while (true) {
            const ssize_t sent = ::send(socket_.get(), data, size, MSG_NOSIGNAL);
            if (sent > 0) {
                watch_.moved(std::size_t(sent));
                return std::size_t(sent);
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                watch_.wait(socket_.get(), POLLOUT);
                continue;
            }
            fail(NoAnswerCode::sendFailed, "Failed sending data to the peer: " + systemText(errno));
        }
    }

    std::size_t readPlain(char* data, std::size_t size) {
        while (true) {
            const ssize_t read = ::recv(socket_.get(), data, size, 0);
            if (read >= 0) {
                if (read > 0) watch_.moved(std::size_t(read));
                return std::size_t(read);
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                watch_.wait(socket_.get(), POLLIN);
                continue;
            }
            fail(NoAnswerCode::receiveFailed, "Failure when receiving data from the peer: " + systemText(errno));
        }
    }

    std::size_t writeTls(const char* data, std::size_t size) {
        const int chunk = int(std::min<std::size_t>(size, blockSize));
        while (true) {
            ERR_clear_error();
            const int sent = SSL_write(ssl_.get(), data, chunk);
            if (sent > 0) return std::size_t(sent);
            const int error = SSL_get_error(ssl_.get(), sent);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                watch_.wait(socket_.get(), error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
            fail(NoAnswerCode::sendFailed, tlsText("Failed sending data to the peer" + linkProblem()));
        }
    }

    std::size_t readTls(char* data, std::size_t size) {
        const int chunk = int(std::min<std::size_t>(size, blockSize));
        while (true) {
            ERR_clear_error();
            const int read = SSL_read(ssl_.get(), data, chunk);
            if (read > 0) return std::size_t(read);
            const int error = SSL_get_error(ssl_.get(), read);
            if (error == SSL_ERROR_ZERO_RETURN) return 0;
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                watch_.wait(socket_.get(), error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
            // A close without TLS's own goodbye: whatever was promised may
            // have been cut off by someone on the way.
            fail(NoAnswerCode::receiveFailed, tlsText("The secure connection ended unexpectedly" + linkProblem()));
        }
    }

    std::string linkProblem() const { return link_.error ? " (" + systemText(link_.error) + ")" : std::string(); }

    Fd socket_;
    Watch& watch_;
    SocketLink link_;
    std::unique_ptr<SSL, SslDeleter> ssl_;
};

// ---- Reading an answer ----------------------------------------------------

[[noreturn]] void overLimit(std::uint64_t limit) {
    throw Failed{NoAnswer{NoAnswerCode::overLimit,
                          "The answer was larger than the " + std::to_string(limit) + " bytes expected", false, true}};
}

// The most an answer whose body may hold `limit` bytes may take in all:
// its heads, chunk lines and trailers count too, so headers and framing
// cannot carry what the body may not. The body's limit is often the exact
// size of a file, so the framing has an allowance of its own: the heads'
// limit, and as much again as the body (chunks of a few bytes each).
std::uint64_t answerLimit(std::uint64_t limit) {
    if (limit == 0) return 0;
    if (limit > (UINT64_MAX - headLimit) / 2) return UINT64_MAX;
    return 2 * limit + headLimit;
}

class Reader {
public:
    // `limit`: the body's limit, 0 for none.
    Reader(Connection& connection, std::uint64_t limit = 0)
        : connection_(connection), buffer_(blockSize), limit_(limit), most_(answerLimit(limit)) {}

    // One line without its CR LF; nullopt when the peer closed first.
    std::optional<std::string> line(std::size_t& budget) {
        while (true) {
            const char* start = buffer_.data() + begin_;
            if (const void* found = std::memchr(start, '\n', end_ - begin_)) {
                const std::size_t length = std::size_t(static_cast<const char*>(found) - start);
                std::string text(start, length);
                begin_ += length + 1;
                if (!text.empty() && text.back() == '\r') text.pop_back();
                if (length + 1 > budget) fail(NoAnswerCode::badAnswer, "The answer's header lines are too long");
                budget -= length + 1;
                count(length + 1);
                return text;
            }
            if (end_ - begin_ >= budget) fail(NoAnswerCode::badAnswer, "The answer's header lines are too long");
            if (!fill()) return std::nullopt;
        }
    }

    // Up to `most` bytes of what is buffered, reading more when none is;
    // empty when the peer has closed.
    std::string_view some(std::size_t most) {
        if (begin_ == end_ && !fill()) return {};
        const std::size_t size = std::min(most, end_ - begin_);
        std::string_view out(buffer_.data() + begin_, size);
        begin_ += size;
        count(size);
        return out;
    }

private:
    void count(std::size_t bytes) {
        taken_ += bytes;
        if (most_ != 0 && taken_ > most_) overLimit(limit_);
    }

    bool fill() {
        if (begin_ == end_) begin_ = end_ = 0;
        if (end_ == buffer_.size()) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        }
        const std::size_t read = connection_.read(buffer_.data() + end_, buffer_.size() - end_);
        end_ += read;
        return read > 0;
    }

    Connection& connection_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t limit_;
    std::uint64_t most_;
    std::uint64_t taken_ = 0;
};

struct Head {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> fields;  // names in lower case

    const std::string* field(std::string_view name) const {
        for (const auto& [key, value] : fields)
            if (key == name) return &value;
        return nullptr;
    }
};

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field name or a method: letters, digits and a few marks, nothing else.
bool isToken(std::string_view text) {
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || marks.find(c) != std::string_view::npos;
    });
}

long statusOf(const std::string& line) {
    // "HTTP/1.1 200 OK"; the reason may be missing.
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || !isDigit(line[7]) || line[8] != ' ') return 0;
    long status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[std::size_t(i)] < '0' || line[std::size_t(i)] > '9') return 0;
        status = status * 10 + (line[std::size_t(i)] - '0');
    }
    if (line.size() > 12 && line[12] != ' ') return 0;
    return status >= 100 ? status : 0;
}

// One status line and its headers, within what is left of `budget`.
// A field name runs up to its colon: one followed by blanks, or none at
// all, would be read one way here and another way elsewhere on the path,
// so the answer is refused.
Head readHead(Reader& reader, std::size_t& budget, bool answered) {
    auto first = reader.line(budget);
    if (!first) {
        if (answered) fail(NoAnswerCode::cutShort, "The answer ended before its headers did");
        fail(NoAnswerCode::emptyAnswer, "Empty reply from server");
    }
    Head head;
    head.status = statusOf(*first);
    if (head.status == 0) fail(NoAnswerCode::badAnswer, "The server's answer is not HTTP/1.x");
    while (true) {
        auto line = reader.line(budget);
        if (!line) fail(NoAnswerCode::cutShort, "The answer ended before its headers did");
        if (line->empty()) return head;
        const std::size_t colon = line->find(':');
        if (colon == std::string::npos || !isToken(std::string_view(*line).substr(0, colon)))
            fail(NoAnswerCode::badAnswer, "The server's answer has a broken header line");
        head.fields.emplace_back(platform::text::lowerASCII(std::string_view(*line).substr(0, colon)),
                                 trimmed(std::string_view(*line).substr(colon + 1)));
    }
}

// Where the answer's body goes, with the caller's limit kept.
class Sink {
public:
    Sink(const Request& request, std::string& text) : request_(request), text_(text) {}

    // A declared length past the limit is refused before any byte is written.
    void expect(std::uint64_t length) const {
        if (request_.downloadLimit != 0 && length > request_.downloadLimit) overLimit(request_.downloadLimit);
    }

    void put(std::string_view bytes) {
        if (request_.downloadLimit != 0 && bytes.size() > request_.downloadLimit - written_)
            overLimit(request_.downloadLimit);
        written_ += bytes.size();
        if (!request_.downloadTo) {
            text_.append(bytes);
            return;
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), request_.downloadTo) != bytes.size())
            fail(NoAnswerCode::cannotWrite, "Failure writing the answer to its file: " + systemText(errno));
    }

private:
    const Request& request_;
    std::string& text_;
    std::uint64_t written_ = 0;
};

void readCounted(Reader& reader, Sink& sink, std::uint64_t length) {
    sink.expect(length);
    while (length > 0) {
        const std::string_view bytes = reader.some(std::size_t(std::min<std::uint64_t>(length, blockSize)));
        if (bytes.empty())
            fail(NoAnswerCode::cutShort, "The answer ended with " + std::to_string(length) + " bytes still to come");
        sink.put(bytes);
        length -= bytes.size();
    }
}

std::optional<std::uint64_t> chunkSize(std::string_view line) {
    line = line.substr(0, line.find(';'));
    const std::string size = trimmed(line);
    if (size.empty() || size.size() > 15) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : size) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 16 + std::uint64_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return value;
}

void readChunked(Reader& reader, Sink& sink) {
    while (true) {
        std::size_t budget = headLimit;
        auto line = reader.line(budget);
        if (!line) fail(NoAnswerCode::cutShort, "The answer ended in the middle of its chunks");
        auto size = chunkSize(*line);
        if (!size) fail(NoAnswerCode::badAnswer, "The answer's chunks are malformed");
        if (*size == 0) break;
        std::uint64_t left = *size;
        while (left > 0) {
            const std::string_view bytes = reader.some(std::size_t(std::min<std::uint64_t>(left, blockSize)));
            if (bytes.empty()) fail(NoAnswerCode::cutShort, "The answer ended in the middle of a chunk");
            sink.put(bytes);
            left -= bytes.size();
        }
        auto end = reader.line(budget);
        if (!end) fail(NoAnswerCode::cutShort, "The answer ended in the middle of its chunks");
        if (!end->empty()) fail(NoAnswerCode::badAnswer, "The answer's chunks are malformed");
    }
    // Trailer fields, unused; the body itself is whole already.
    std::size_t budget = headLimit;
    while (auto trailer = reader.line(budget)) {
        if (trailer->empty()) break;
    }
}

void readToEnd(Reader& reader, Sink& sink) {
    while (true) {
        const std::string_view bytes = reader.some(blockSize);
        if (bytes.empty()) return;
        sink.put(bytes);
    }
}

// Every Transfer-Encoding field of the answer as one list, as if they had
// been one field: chunked once and last, or the answer is refused. Any
// other ending would leave the body's end to the close of the connection,
// which a server that also sent a length may mean otherwise.
bool chunkedOnceAndLast(const Head& head) {
    std::vector<std::string> codings;
    for (const auto& [name, value] : head.fields) {
        if (name != "transfer-encoding") continue;
        std::size_t from = 0;
        while (from <= value.size()) {
            const std::size_t comma = std::min(value.find(',', from), value.size());
            std::string coding = platform::text::lowerASCII(trimmed(std::string_view(value).substr(from, comma - from)));
            if (!coding.empty()) codings.push_back(std::move(coding));
            from = comma + 1;
        }
    }
    if (codings.empty() || codings.back() != "chunked") return false;
    return std::count(codings.begin(), codings.end(), "chunked") == 1;
}

void readBody(Reader& reader, const Head& head, const Request& request, Sink& sink) {
    if (request.method == "HEAD" || head.status == 204 || head.status == 304) return;
    if (head.field("transfer-encoding")) {
        if (!chunkedOnceAndLast(head))
            fail(NoAnswerCode::badAnswer, "The answer's Transfer-Encoding does not end in chunked");
        return readChunked(reader, sink);
    }
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : head.fields) {
        if (name != "content-length") continue;
        if (value.empty() || value.size() > 19 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            fail(NoAnswerCode::badAnswer, "The answer's Content-Length is not a number");
        const std::uint64_t declared = std::stoull(value);
        if (length && *length != declared) fail(NoAnswerCode::badAnswer, "The answer has two different lengths");
        length = declared;
    }
    if (length) return readCounted(reader, sink, *length);
    readToEnd(reader, sink);
}

// ---- Writing the request --------------------------------------------------

bool isFieldValue(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

bool named(std::string_view name, std::string_view wanted) { return platform::text::lowerASCII(name) == wanted; }

bool callerSets(const Request& request, std::string_view wanted) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return named(header.first, wanted); });
}

std::string basicCredentials(std::string_view login) {
    const std::string plain = detail::percentDecoded(login).value_or(std::string(login));
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    encoded.resize(std::size_t(size));
    return "Basic " + encoded;
}

bool sendsBody(const Request& request) { return request.uploadFrom || request.method != "GET"; }

// The request line and headers: the caller's headers as given (an empty
// value sent as "Name:"), Host and Accept unless the caller set them, and
// the body's true length. The caller's own Content-Length or
// Transfer-Encoding is left out, since the body is framed here; no
// "Expect: 100-continue" pause, and one exchange per connection.
std::string requestHead(const Request& request, const Url& url, const std::optional<Url>& plainProxy) {
    std::string head = request.method + " " + (plainProxy ? "http://" + url.hostHeader() + url.target() : url.target()) +
                       " HTTP/1.1\r\n";
    if (!callerSets(request, "host")) head += "Host: " + url.hostHeader() + "\r\n";
    if (url.hasLogin && !callerSets(request, "authorization"))
        head += "Authorization: " + basicCredentials(url.login) + "\r\n";
    if (plainProxy && plainProxy->hasLogin)
        head += "Proxy-Authorization: " + basicCredentials(plainProxy->login) + "\r\n";
    if (!callerSets(request, "accept")) head += "Accept: */*\r\n";
    for (const auto& [name, value] : request.headers) {
        if (named(name, "content-length") || named(name, "transfer-encoding") || named(name, "connection")) continue;
        head += value.empty() ? name + ":\r\n" : name + ": " + value + "\r\n";
    }
    if (sendsBody(request)) {
        const std::uint64_t length = request.uploadFrom ? request.uploadSize : request.body.size();
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

void checkRequest(const Request& request) {
    if (!isToken(request.method)) fail(NoAnswerCode::badRequest, "The request's method is not a word: " + request.method);
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isFieldValue(value))
            fail(NoAnswerCode::badRequest, "The request's header \"" + name + "\" could not be sent as it is");
    }
}

void sendBody(const Request& request, Connection& connection) {
    if (!request.uploadFrom) {
        if (request.method != "GET") connection.write(request.body);
        return;
    }
    std::vector<char> block(blockSize);
    std::uint64_t left = request.uploadSize;
    while (left > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, block.size()));
        const std::size_t got = std::fread(block.data(), 1, want, request.uploadFrom);
        if (got == 0) {
            if (std::ferror(request.uploadFrom))
                fail(NoAnswerCode::cannotRead, "Failure reading the file to upload: " + systemText(errno));
            fail(NoAnswerCode::cannotRead, "The file to upload ended " + std::to_string(left) + " bytes early");
        }
        connection.write(block.data(), got);
        left -= got;
    }
}

// ---- Proxies --------------------------------------------------------------

// The proxy to go through, if any; only http proxies are spoken to, and an
// unusable one stops the exchange rather than being passed by in silence.
std::optional<Url> proxyOf(const Url& url) {
    const std::string named = detail::proxyFor(url, [](const char* name) { return std::getenv(name); });
    if (named.empty()) return std::nullopt;
    auto proxy = detail::parseUrl(named.find("://") == std::string::npos ? "http://" + named : named);
    if (!proxy) fail(NoAnswerCode::badAddress, "The proxy's address could not be read: " + named);
    if (proxy->scheme != "http")
        fail(NoAnswerCode::unsupportedScheme, "Only http:// proxies are supported, not " + proxy->scheme + "://");
    if (proxy->port.empty()) proxy->port = "1080";
    return proxy;
}

// Asks the proxy for a tunnel to `url`'s host; TLS then runs through it end
// to end, so the proxy sees neither the request nor the answer.
void openTunnel(Connection& connection, const Url& url, const Url& proxy) {
    const std::string authority = url.host + ":" + std::to_string(url.portNumber());
    std::string ask = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (proxy.hasLogin) ask += "Proxy-Authorization: " + basicCredentials(proxy.login) + "\r\n";
    connection.write(ask + "\r\n");
    Reader reader(connection);
    std::size_t budget = headLimit;
    const Head head = readHead(reader, budget, false);
    if (head.status < 200 || head.status > 299)
        fail(NoAnswerCode::proxyRefused, "The proxy refused the tunnel to " + authority + " (" +
                                             std::to_string(head.status) + ")");
}

Response readAnswer(Connection& connection, const Request& request) {
    Response response;
    Reader reader(connection, request.downloadLimit);
    // Interim answers share the heads' limit with the final one.
    std::size_t budget = headLimit;
    Head head = readHead(reader, budget, false);
    for (int interim = 1; head.status >= 100 && head.status < 200; ++interim) {
        if (interim > interimLimit)
            fail(NoAnswerCode::badAnswer, "The server sent more than " + std::to_string(interimLimit) + " interim answers");
        head = readHead(reader, budget, true);
    }
    response.status = head.status;
    Sink sink(request, response.body);
    readBody(reader, head, request, sink);
    return response;
}

Response exchange(const Request& request, Watch& watch) {
    auto url = detail::parseUrl(request.url);
    if (!url) fail(NoAnswerCode::badAddress, "The address could not be read");
    if (url->scheme != "http" && url->scheme != "https")
        fail(NoAnswerCode::unsupportedScheme, "Only http and https addresses can be fetched");
    checkRequest(request);
    const std::optional<Url> proxy = proxyOf(*url);
    const bool tls = url->scheme == "https";

    Connection connection(proxy ? connectTo(*proxy, watch, NoAnswerCode::proxyNotFound)
                                : connectTo(*url, watch, NoAnswerCode::hostNotFound),
                          watch);
    if (proxy && tls) openTunnel(connection, *url, *proxy);
    if (tls) connection.startTls(*url);
    connection.write(requestHead(request, *url, proxy && !tls ? proxy : std::nullopt));
    sendBody(request, connection);
    return readAnswer(connection, request);
}

}  // namespace

std::variant<Response, NoAnswer> detail::answerFrom(int fd, const Request& request) {
    Watch watch(request);
    try {
        Connection connection(Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), watch);
        return readAnswer(connection, request);
    } catch (const Failed& failed) {
        return failed.noAnswer;
    }
}

std::vector<detail::Endpoint> detail::tryingOrder(const std::vector<Endpoint>& resolved) {
    std::vector<Endpoint> six, four;
    for (const Endpoint& endpoint : resolved) (endpoint.address.ss_family == AF_INET6 ? six : four).push_back(endpoint);
    std::vector<Endpoint> out;
    out.reserve(resolved.size());
    for (std::size_t i = 0; i < std::max(six.size(), four.size()); ++i) {
        if (i < six.size()) out.push_back(six[i]);
        if (i < four.size()) out.push_back(four[i]);
    }
    return out;
}

std::variant<Fd, NoAnswer> detail::connectAny(const std::vector<Endpoint>& endpoints, const Request& request,
                                              const std::string& name) {
    Watch watch(request);
    try {
        return firstToConnect(endpoints, watch, name);
    } catch (const Failed& failed) {
        return failed.noAnswer;
    }
}

std::variant<Response, NoAnswer> perform(const Request& request) {
    if (request.stop.stop_requested()) return Watch::stopped();
    Watch watch(request);
    try {
        return exchange(request, watch);
    } catch (const Failed& failed) {
        return failed.noAnswer;
    }
}

AddressCheck checkAddress(std::string_view text) {
    auto url = detail::parseUrl(text);
    if (!url) return AddressCheck::invalid;
    if (url->scheme == "https") return AddressCheck::ok;
    if (url->scheme == "http" && detail::isLoopbackHost(url->host)) return AddressCheck::ok;
    return AddressCheck::insecure;
}

std::string appendingPath(std::string_view text, std::string_view component) {
    auto url = detail::parseUrl(text);
    if (!url) return {};
    if (url->path.back() != '/') url->path += '/';
    url->path += component;
    return url->text();
}

bool sameHost(std::string_view text, std::string_view baseText) {
    auto url = detail::parseUrl(text);
    auto base = detail::parseUrl(baseText);
    if (!url || !base || checkAddress(text) != AddressCheck::ok || checkAddress(baseText) != AddressCheck::ok)
        return false;
    if (url->hasLogin) return false;
    const std::string host = platform::text::lowerASCII(url->host);
    const std::string baseHost = platform::text::lowerASCII(base->host);
    if (detail::isLoopbackHost(host) && detail::isLoopbackHost(baseHost)) return true;
    return host == baseHost && url->scheme == "https";
}

std::string origin(std::string_view text) {
    auto url = detail::parseUrl(text);
    if (!url) return {};
    std::string out = url->scheme + "://" + platform::text::lowerASCII(url->host);
    if (!url->port.empty()) out += ":" + url->port;
    return out;
}

NoAnswer insecureRefusal() {
    return NoAnswer{NoAnswerCode::unsupportedScheme, "A secure connection (https) is required for this address"};
}

}  // namespace platform::http
