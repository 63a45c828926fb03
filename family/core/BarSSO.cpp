/*
 * Signs the app in through the menu-bar app over a Unix socket and keeps that sign-in fresh. One
 * process-wide record holds the app's hooks and inputs under a mutex; callers copy what they need
 * out of it, then run hooks and socket exchanges unlocked. A token request goes from requestToken
 * through ask and askSocket to blockingAsk, and a usable grant comes back to the account through
 * the `keep` hook. The Listener's thread calls renewIfNeeded when it starts and again whenever its
 * poll returns. start has to come first, since ask gives nothing without stored hooks.
 */
#include "family/core/BarSSO.h"

#include "platform/Fd.h"
#include "platform/Notifications.h"
#include "platform/Places.h"
#include "platform/Wake.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace family {

namespace {

using Clock = std::chrono::steady_clock;
// Used when a token reply has no numeric "expires". 72000 seconds are 20 hours, so with
// `renewBefore` at 7200 seconds such a token comes due for renewal after 18.
constexpr auto kDefaultExpiry = std::chrono::seconds(72000);

// The mutex guards every field but `nextSequence`, which is atomic so that a request can take its
// number without the lock.
struct Started {
    std::mutex mutex;
    std::string app;
    std::optional<OstrelBarSSO::Hooks> hooks;
    OstrelBarSSO::Inputs inputs;
    // The sequence number of the newest token request whose grant was kept.
    std::uint64_t keptSequence = 0;
    std::atomic<std::uint64_t> nextSequence{0};
};

Started& started() {
    static Started state;
    return state;
}

// Returns a copy so that hooks run with the mutex free; a hook that called back into this client
// under the lock would deadlock on it. The copy also stays usable if stop() clears the record
// meanwhile.
std::optional<OstrelBarSSO::Hooks> currentHooks() {
    std::lock_guard guard(started().mutex);
    return started().hooks;
}

std::string currentApp() {
    std::lock_guard guard(started().mutex);
    return started().app;
}

// The hooks mark whether the client is started; without them the inputs are withheld, even though
// the record has an `inputs` value.
std::optional<OstrelBarSSO::Inputs> currentInputs() {
    std::lock_guard guard(started().mutex);
    if (!started().hooks) return std::nullopt;
    return started().inputs;
}

// The listeners and the renewal thread of a started client. The thread
// sleeps in poll() on a timer of the boot clock, which keeps counting while
// the computer is suspended, and on an event that every trigger (the bar's
// sign-in, a wake, stopping) raises.
class Listener {
public:
    // Members are built in declaration order, so `poke_` exists before the subscriptions whose
    // callback writes to it. The sign-out note is handled right in its callback, while a sign-in
    // note only wakes the thread, which does the blocking request itself.
    explicit Listener(OstrelBarSSO::Renewals renewals)
        : renewals_(std::move(renewals)),
          poke_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          timer_(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK)),
          signedOut_(OstrelBarSSO::signedOutNote, OstrelBarSSO::barBusName,
                     [](const std::string&) { OstrelBarSSO::barSignedOut(); }),
          signedIn_(OstrelBarSSO::barSignedInNote, [this](const std::string&) { poke(); }) {
        // Filled in before the thread starts, because run() calls it without a check.
        if (!renewals_.now) renewals_.now = [] { return platform::Clock::now(); };
        wake_ = renewals_.watchWake ? renewals_.watchWake([this] { poke(); })
                                    : std::make_shared<platform::WakeWatch>([this] { poke(); });
        if (timer_.valid()) {
            itimerspec period{};
            // Splits the period into whole seconds and leftover nanoseconds: 1500 ms becomes 1 s
            // and 500,000,000 ns.
            const auto every = std::chrono::duration_cast<std::chrono::nanoseconds>(renewals_.every).count();
            period.it_interval = {static_cast<time_t>(every / 1'000'000'000), static_cast<long>(every % 1'000'000'000)};
            // The first tick comes one full period after the start. Left at zero, `it_value` would
            // keep the timer disarmed.
            period.it_value = period.it_interval;
            ::timerfd_settime(timer_.get(), 0, &period, nullptr);
        }
        // Started last, since run() uses the other members at once.
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    // The stop flag is set before the poke, so the woken thread sees it. Without the poke the
    // thread could sleep in poll() until the next tick. The join also waits for a renewal already
    // under way, which may take up to the exchange timeout.
    ~Listener() {
        thread_.request_stop();
        poke();
        thread_.join();
    }

    // Adds one to the event's counter. Several pokes before the thread reads it merge into one
    // wake-up, and a poke during a renewal is kept for the next poll().
    void poke() {
        const std::uint64_t one = 1;
        if (poke_.valid()) (void)!::write(poke_.get(), &one, sizeof one);
    }

private:
    // Renews before the first wait, which gives the renewal at start, and then once per wake-up
    // whatever its cause; renewIfNeeded decides whether a request is due.
    void run(std::stop_token stop) {
        while (!stop.stop_requested()) {
            (void)OstrelBarSSO::renewIfNeeded(renewals_.now());
            pollfd waits[2] = {{poke_.get(), POLLIN, 0}, {timer_.get(), POLLIN, 0}};
            // Without a boot-clock timer the period falls back to the awake-time clock.
            const int timeout = timer_.valid() ? -1 : static_cast<int>(renewals_.every.count());
            int ready = ::poll(waits, timer_.valid() ? 2 : 1, timeout);
            // A lasting poll() error would otherwise turn the loop into a busy spin. The `revents`
            // fields are still zero here, so the reads below are skipped.
            if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::uint64_t drained = 0;
            // Reading resets the counter. An event or timer left unread stays readable, and the
            // next poll() would return at once.
            if (waits[0].revents & POLLIN) (void)!::read(poke_.get(), &drained, sizeof drained);
            if (timer_.valid() && (waits[1].revents & POLLIN)) (void)!::read(timer_.get(), &drained, sizeof drained);
        }
    }

    OstrelBarSSO::Renewals renewals_;
    platform::Fd poke_;
    platform::Fd timer_;
    platform::distributed::Subscription signedOut_;
    platform::distributed::Subscription signedIn_;
    std::shared_ptr<void> wake_;
    std::jthread thread_;  // last: joined first, before the rest goes
};

// Never destroyed at exit: a renewal may be inside a socket exchange, and
// quitting must not wait for it. Tests end it through stop().
std::unique_ptr<Listener>& listener() {
    static auto* current = new std::unique_ptr<Listener>();
    return *current;
}

// The inputs a client keeps: every empty one filled with its standard.
OstrelBarSSO::Inputs completed(OstrelBarSSO::Inputs inputs) {
    if (inputs.socketPath.empty()) inputs.socketPath = platform::places::dataHome() + "/" + OstrelBarSSO::socketName;
    if (!inputs.isBar) {
        // The checker is built once, from `defaults` as given at start, and lives inside the
        // closure. Being recognised by ostrelApp is not enough: a caller with another bundle ID
        // than the bar's is refused.
        inputs.isBar = [trust = OTTrust({inputs.defaults, {}, {}})](const OTTrust::Caller& peer) {
            auto app = trust.ostrelApp(peer);
            return app && app->bundleID == OstrelBarSSO::barBundleID;
        };
    }
    return inputs;
}

// One exchange with the started client's bar; nothing before it starts.
std::optional<nlohmann::json> ask(const nlohmann::json& request) {
    // Works on a copy, so the mutex is not held during an exchange that may last
    // `exchangeTimeout`.
    auto inputs = currentInputs();
    if (!inputs) return std::nullopt;
    return OstrelBarSSO::askSocket(request, *inputs);
}

// Never negative, because poll() takes a negative time-out as "wait for ever"; zero makes it look
// once and return. The upper bound keeps the cast to int in range.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `events` on the socket until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        // The time left is worked out anew on each turn, so interrupting signals cannot stretch
        // the deadline. A hang-up or socket error also counts as ready; the caller's next socket
        // call then reports it.
        int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool connectBy(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    if (!waitFor(fd, POLLOUT, deadline)) return false;
    // Writability only says that the pending connect has ended; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool writeAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (!waitFor(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL turns a peer that has closed into an error return instead of a SIGPIPE,
        // which would by default end the process. A short send is normal: the sent part is cut off
        // and the loop goes on with the rest.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Bytes up to the first line feed, the end of the stream, the limit or the
// deadline, whichever comes first.
std::string readLine(int fd, Clock::time_point deadline) {
    std::string reply;
    char buffer[65536];
    while (reply.size() < OstrelBarSSO::replyLimit) {
        if (!waitFor(fd, POLLIN, deadline)) break;
        // Caps the last read at the limit. After fifteen full buffers (983,040 bytes) at most
        // 16,960 more are asked for.
        std::size_t want = std::min(sizeof buffer, OstrelBarSSO::replyLimit - reply.size());
        ssize_t got = ::recv(fd, buffer, want, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        std::string_view piece(buffer, static_cast<std::size_t>(got));
        if (auto feed = piece.find('\n'); feed != std::string_view::npos) {
            reply.append(piece.substr(0, feed));
            break;
        }
        reply.append(piece);
    }
    // A reply cut short by the deadline or the limit is returned like a whole one; askSocket
    // answers "notReady" when it does not parse as an object.
    return reply;
}

// The pointer leads into `object`, so it is valid only while that value lives unchanged.
const nlohmann::json* field(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Accepts a null object, so callers can pass an absent "me" without a check of their own.
std::optional<std::string> stringField(const nlohmann::json* object, const char* key) {
    if (!object || !object->is_object()) return std::nullopt;
    const auto* value = field(*object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Only the JSON boolean counts: the string "true" or the number 1 gives false.
bool isTrue(const nlohmann::json& reply, const char* key) {
    const auto* value = field(reply, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

// The record is filled before the listener is made, because the new thread renews at once and
// would find no hooks. Calling start again replaces app, hooks and inputs, but a running listener
// stays and the new `renewals` are dropped.
void OstrelBarSSO::start(const std::string& app, Hooks hooks, Inputs inputs, bool listen, Renewals renewals) {
    {
        std::lock_guard guard(started().mutex);
        started().app = app;
        started().hooks = std::move(hooks);
        started().inputs = completed(std::move(inputs));
    }
    if (listen && !listener()) listener() = std::make_unique<Listener>(std::move(renewals));
}

bool OstrelBarSSO::isStarted() { return currentHooks().has_value(); }

// The listener goes first and outside the lock: its thread may be waiting for that same mutex, and
// joining it while holding the mutex would deadlock.
void OstrelBarSSO::stop() {
    listener().reset();
    std::lock_guard guard(started().mutex);
    started().hooks.reset();
    started().inputs = {};
    started().app.clear();
    started().keptSequence = 0;
}

bool OstrelBarSSO::isTokenText(std::string_view token) {
    if (token.size() < 20 || token.size() > 512) return false;
    for (unsigned char c : token) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> OstrelBarSSO::blockingAsk(const std::string& request, const std::string& path,
                                                     const std::function<bool(const OTTrust::Caller&)>& isBar,
                                                     std::chrono::milliseconds timeout) {
    // One deadline is shared by connecting, writing and reading, so a slow step leaves less time
    // for the next.
    const auto deadline = Clock::now() + timeout;
    // Bounds the memcpy below: Linux gives `sun_path` 108 bytes, and the zeroed rest ends the
    // path.
    if (path.size() > 103) return std::nullopt;
    platform::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const auto connectedTicks = OTTrust::bootTicks();
    if (!connectBy(fd.get(), address, deadline)) return std::nullopt;
    auto peer = OTTrust::socketPeer(fd.get(), connectedTicks);
    // Checked before the request is written. The caller gets the word "notBar" here, while an
    // exchange that fails gives nothing, which requestToken reports as "noBar".
    if (!peer || !isBar(*peer)) return std::string(R"({"ok":false,"error":"notBar"})");
    if (!writeAll(fd.get(), request + "\n", deadline)) return std::nullopt;
    std::string reply = readLine(fd.get(), deadline);
    if (reply.empty()) return std::nullopt;
    return reply;
}

// dump() writes no line breaks and escapes those inside strings, so the request stays on one line.
// Parsing runs without exceptions; text that is not JSON, or is JSON but no object, such as [1],
// becomes "notReady".
std::optional<nlohmann::json> OstrelBarSSO::askSocket(const nlohmann::json& request, const Inputs& inputs) {
    auto reply = blockingAsk(request.dump(), inputs.socketPath, inputs.isBar, inputs.exchangeTimeout);
    if (!reply) return std::nullopt;
    auto parsed = nlohmann::json::parse(*reply, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json{{"ok", false}, {"error", "notReady"}};
    return parsed;
}

OstrelBarSSO::Outcome OstrelBarSSO::requestToken(bool interactive, platform::TimePoint now) {
    // Taken before the exchange, so the numbers follow the order of asking and not of answering.
    const std::uint64_t sequence = ++started().nextSequence;
    auto reply = ask(nlohmann::json{{"v", 1}, {"op", "token"}, {"interactive", interactive}});
    if (!reply) return Outcome::fallback("noBar");
    const auto* token = field(*reply, "token");
    if (!isTrue(*reply, "ok") || !token || !token->is_string() || !isTokenText(token->get<std::string>())) {
        auto word = stringField(&*reply, "error");
        return Outcome::fallback(word.value_or("notReady"));
    }
    std::optional<nlohmann::json> me;
    if (const auto* value = field(*reply, "me"); value && value->is_object()) me = *value;
    Grant grant;
    grant.token = token->get<std::string>();
    const auto* expires = field(*reply, "expires");
    grant.expires = expires && expires->is_number() ? platform::fromSecondsSince1970(expires->get<double>())
                                                    : now + kDefaultExpiry;
    // Only a missing or non-string e-mail falls back to the one in "me"; an empty string in the
    // reply is taken as it is.
    grant.email = stringField(&*reply, "email").value_or(stringField(me ? &*me : nullptr, "email").value_or(""));
    grant.name = stringField(&*reply, "name");
    if (!grant.name) grant.name = stringField(me ? &*me : nullptr, "name");
    std::optional<Hooks> hooks;
    {
        std::lock_guard guard(started().mutex);
        // If requests 4 and 5 are in flight and 5 gets here first, `keptSequence` is 5 and the
        // grant of 4 is not handed to `keep`, though its caller still receives it. The hook is
        // copied here and called after the lock is released.
        if (sequence > started().keptSequence) {
            started().keptSequence = sequence;
            hooks = started().hooks;
        }
    }
    if (hooks && hooks->keep) hooks->keep(grant, me);
    return Outcome::signedIn(std::move(grant));
}

std::optional<OstrelBarSSO::BarAccount> OstrelBarSSO::barAccount() {
    auto reply = ask(nlohmann::json{{"v", 1}, {"op", "status"}});
    // A refusal, a signed-out bar and no reply all look the same to the caller: no account.
    if (!reply || !isTrue(*reply, "ok") || !isTrue(*reply, "signedIn")) return std::nullopt;
    auto email = stringField(&*reply, "email");
    if (!email || email->find('@') == std::string::npos) return std::nullopt;
    BarAccount account{*email, stringField(&*reply, "name"), isTrue(*reply, "silent")};
    if (account.name && account.name->empty()) account.name.reset();
    return account;
}

// The opt-out is lifted before asking and stays lifted even when the request ends in a fallback,
// so later renewals are free to try again.
OstrelBarSSO::Outcome OstrelBarSSO::continueWithBar() {
    setOptedOut(false);
    return requestToken(true, platform::Clock::now());
}

// A token that did not come from the bar is left alone, whatever its expiry. A bar token of
// unknown expiry counts as due; otherwise one with 7199 seconds left is due and one with exactly
// 7200 is not.
bool OstrelBarSSO::needsRenewal(platform::TimePoint now) {
    auto hooks = currentHooks();
    if (!hooks) return true;
    if (!hooks->token()) return true;
    if (!hooks->fromBar()) return false;
    auto expires = hooks->expires();
    if (!expires) return true;
    return *expires - now < renewBefore;
}

// Nothing means that no request was made. After a request, only "signedOut" and "notAllowed" drop
// the sign-in; words such as "noBar" or "notReady" keep the present token. `fromBar` is asked
// after the exchange, as the account may have changed during it.
std::optional<OstrelBarSSO::Outcome> OstrelBarSSO::renewIfNeeded(platform::TimePoint now) {
    auto hooks = currentHooks();
    if (!hooks || isOptedOut() || !needsRenewal(now)) return std::nullopt;
    auto outcome = requestToken(false, now);
    if (!outcome.isSignedIn() && (outcome.word == "signedOut" || outcome.word == "notAllowed") && hooks->fromBar())
        hooks->forget();
    return outcome;
}

// Leaves a sign-in that did not come from the bar untouched.
void OstrelBarSSO::barSignedOut() {
    auto hooks = currentHooks();
    if (hooks && hooks->fromBar()) hooks->forget();
}

bool OstrelBarSSO::isOptedOut() {
    auto inputs = currentInputs();
    return inputs && inputs->defaults && inputs->defaults->boolean(optOutKey(currentApp()));
}

void OstrelBarSSO::setOptedOut(bool optedOut) {
    auto inputs = currentInputs();
    if (!inputs || !inputs->defaults) return;
    if (optedOut) (void)inputs->defaults->set(optOutKey(currentApp()), true);
    else inputs->defaults->remove(optOutKey(currentApp()));
}

// From here on renewIfNeeded asks for nothing, until continueWithBar or setOptedOut(false) lifts
// the opt-out.
void OstrelBarSSO::signedOutOfThisApp() { setOptedOut(true); }

}  // namespace family
