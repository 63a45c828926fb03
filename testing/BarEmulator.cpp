/*
 * Answers sign-on requests on a Unix socket and posts notifications on the session bus, both from
 * test-scripted settings. An acceptor thread gives each connection a worker, which reads one line,
 * records it, picks the reply and sends it. The setters and the workers meet in State under one
 * mutex, so a setting reaches the requests whose reply has not been picked yet. The bus side runs
 * apart from the socket threads, on a connection opened at first use. Destruction raises a stop
 * flag, wakes the waiting threads and joins them before State goes.
 */
#include "testing/BarEmulator.h"

#include "platform/Defaults.h"
#include "platform/Notifications.h"

#include <gio/gio.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

using json = nlohmann::json;

// The mutex guards the scripted settings, the records and, while the acceptor runs, the list of
// workers. The path and the listener are set before the acceptor starts and keep their values
// until it has been joined. The stop flag is atomic because the accept and drip loops read it
// without the lock.
struct BarEmulator::State {
    std::string path;
    int listener = -1;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    // Workers sleep on this for both the delay and the silent mode, so one notification at
    // destruction ends either wait.
    std::condition_variable stopped;
    Account account;
    std::optional<std::string> raw;
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds drip{0};
    bool silent = false;
    // Taken from the front by token requests, each value replacing the general delay for one
    // request. With delays of 300 and 0 ms queued, the first token request waits 300 ms, the
    // second not at all, and the third uses the general delay.
    std::deque<std::chrono::milliseconds> tokenDelays;
    std::deque<std::string> tokens;
    std::vector<json> requests;
    int connections = 0;
    std::thread acceptor;
    // Finished threads stay here until the destructor joins them.
    std::vector<std::thread> workers;
    GDBusConnection* bus = nullptr;
    std::vector<json> statuses;
    std::unique_ptr<platform::distributed::Subscription> statusWatch;
};

namespace {

// Opens a new connection instead of taking GLib's shared one, so that each caller gets a sender
// identity of its own. Returns null when there is no bus address or the connection fails. The
// caller owns the result and has to close and unref it.
GDBusConnection* privateConnection() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        g_clear_error(&error);
        return nullptr;
    }
    // The message-bus flag makes GDBus say Hello while connecting, without which the bus would
    // give the connection no unique name.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    g_clear_error(&error);
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

// Broadcasts the signal (no destination) with the name and an empty second string as its body, and
// reports whether both the emission and the flush worked.
bool emit(GDBusConnection* connection, const std::string& name) {
    GError* error = nullptr;
    bool sent = g_dbus_connection_emit_signal(connection, nullptr, "/com/ostrel/Notifications",
                                              "com.ostrel.Notifications", "Posted",
                                              g_variant_new("(ss)", name.c_str(), ""), &error);
    // Emitting just queues the message. The flush pushes it out, which matters to postAsStranger,
    // since it closes its connection straight afterwards.
    if (sent) sent = g_dbus_connection_flush_sync(connection, nullptr, &error);
    g_clear_error(&error);
    return sent;
}

// Reads byte by byte up to a line feed, the end of the stream, an error or 100000 bytes. The line
// feed is dropped and a line cut short is returned as it stands, so an empty result means that
// nothing came before the end or the line feed.
std::string readRequest(int fd) {
    std::string line;
    char c;
    while (line.size() < 100000 && ::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

// Loops because send may take part of the bytes. MSG_NOSIGNAL turns a client that has hung up into
// an error return, where SIGPIPE would end the whole test process; the rest of the reply is then
// dropped.
void sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

// Checks run from the general to the particular: shape and version, then the operation, then the
// account. A status request from a signed-out account gives {"ok":true,"signedIn":false}, while a
// token request from it gets "signedOut".
std::string answerFor(const json& request, BarEmulator::Account account, std::optional<std::string> token) {
    if (!request.is_object() || request.value("v", 0) != 1) return R"({"ok":false,"error":"badRequest"})";
    std::string op = request.value("op", "");
    if (op == "status") {
        json reply = {{"ok", true}, {"signedIn", account.signedIn}};
        if (account.signedIn) {
            reply["email"] = account.email;
            if (account.name) reply["name"] = *account.name;
            reply["silent"] = account.silent;
        }
        return reply.dump();
    }
    if (op != "token") return R"({"ok":false,"error":"badRequest"})";
    // Tested before the sign-in state, so a scripted error wins even for a signed-out account.
    // Status requests ignore it.
    if (account.error) return json{{"ok", false}, {"error", *account.error}}.dump();
    if (!account.signedIn) return R"({"ok":false,"error":"signedOut"})";
    json reply = {{"ok", true}, {"token", token.value_or(account.token)}, {"email", account.email}};
    if (account.name) reply["name"] = *account.name;
    if (account.expires) reply["expires"] = *account.expires;
    reply["me"] = {{"email", account.email}};
    return reply.dump();
}

}  // namespace

// Throws when the path does not fit or the socket cannot listen. A socket file left at the path is
// removed first, because bind refuses a path that exists.
BarEmulator::BarEmulator(std::string socketPath) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = std::move(socketPath);
    std::filesystem::create_directories(std::filesystem::path(s.path).parent_path());
    ::unlink(s.path.c_str());
    s.listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison keeps one byte for the terminating zero, which the zeroed address supplies.
    // With Linux's 108-byte field, 107 bytes fit and 108 are refused.
    if (s.path.size() >= sizeof address.sun_path) throw std::runtime_error("the bar emulator's path is too long");
    std::memcpy(address.sun_path, s.path.data(), s.path.size());
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 16) != 0)
        throw std::runtime_error("the bar emulator could not listen at " + s.path);
    // The threads refer to State on the heap, and the destructor joins them before it is freed.
    s.acceptor = std::thread([&s] {
        for (;;) {
            int client = ::accept4(s.listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Once the stop flag is up, an accepted connection is closed unanswered and not
            // counted. This is how the destructor's own connection ends the loop.
            if (client < 0 || s.stopping) {
                if (client >= 0) ::close(client);
                return;
            }
            std::lock_guard guard(s.mutex);
            ++s.connections;
            s.workers.emplace_back([&s, client] {
                auto text = readRequest(client);
                if (text.empty()) {  // the client went without asking
                    ::close(client);
                    return;
                }
                // With exceptions off, unreadable text becomes a discarded value. It is recorded
                // like any other request and answered with "badRequest", as it is not an object.
                auto request = json::parse(text, nullptr, false);
                std::unique_lock guard(s.mutex);
                // Recorded before any waiting, so a test can see a request whose answer is still
                // held back.
                s.requests.push_back(request);
                auto delay = s.delay;
                std::optional<std::string> token;
                if (request.is_object() && request.value("op", "") == "token") {
                    if (!s.tokenDelays.empty()) {
                        delay = s.tokenDelays.front();
                        s.tokenDelays.pop_front();
                    }
                    if (!s.tokens.empty()) {
                        token = s.tokens.front();
                        s.tokens.pop_front();
                    }
                }
                // The reply is settled before the wait, so settings changed during the delay do
                // not alter it. The line feed belongs to the account's answers alone; raw bytes go
                // out as given.
                std::string reply = s.raw ? *s.raw : answerFor(request, s.account, token) + "\n";
                auto drip = s.drip;
                bool silent = s.silent;
                // Waiting releases the mutex, so setters and other workers carry on meanwhile. The
                // predicate keeps a stray wake-up from cutting the delay short.
                s.stopped.wait_for(guard, delay, [&s] { return s.stopping.load(); });
                if (silent) s.stopped.wait(guard, [&s] { return s.stopping.load(); });
                guard.unlock();
                if (drip.count() == 0) {
                    sendAll(client, reply);
                } else {
                    for (char c : reply) {
                        // Checked between bytes so that destruction need not sit through a long
                        // drip: 100 bytes at 50 ms apart would take 5 seconds.
                        if (s.stopping) break;
                        sendAll(client, std::string(1, c));
                        std::this_thread::sleep_for(drip);
                    }
                }
                ::close(client);
            });
        }
    });
}

BarEmulator::~BarEmulator() {
    State& s = *state_;
    // Dropped first because its handler holds a plain pointer to State.
    s.statusWatch.reset();
    {
        // Setting the flag under the mutex keeps a worker from missing the notification between
        // testing the flag and going to sleep.
        std::lock_guard guard(s.mutex);
        s.stopping = true;
    }
    s.stopped.notify_all();
    ::shutdown(s.listener, SHUT_RDWR);
    // Wakes accept() for certain: a connection of our own.
    int poke = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, s.path.data(), s.path.size());
    (void)::connect(poke, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The acceptor appends to the list of workers, so it has to be finished before the loop below
    // walks it. That loop runs without the mutex, which the workers still need in order to end.
    s.acceptor.join();
    ::close(poke);
    for (auto& worker : s.workers) worker.join();
    ::close(s.listener);
    ::unlink(s.path.c_str());
    if (s.bus) {
        g_dbus_connection_close_sync(s.bus, nullptr, nullptr);
        g_object_unref(s.bus);
    }
}

const std::string& BarEmulator::socketPath() const { return state_->path; }

void BarEmulator::setAccount(Account account) {
    std::lock_guard guard(state_->mutex);
    state_->account = std::move(account);
}

BarEmulator::Account BarEmulator::account() const {
    std::lock_guard guard(state_->mutex);
    return state_->account;
}

void BarEmulator::setRawReply(std::optional<std::string> bytes) {
    std::lock_guard guard(state_->mutex);
    state_->raw = std::move(bytes);
}

void BarEmulator::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard guard(state_->mutex);
    state_->delay = delay;
}

void BarEmulator::setDrip(std::chrono::milliseconds gap) {
    std::lock_guard guard(state_->mutex);
    state_->drip = gap;
}

void BarEmulator::setSilent(bool silent) {
    std::lock_guard guard(state_->mutex);
    state_->silent = silent;
}

void BarEmulator::setTokenDelays(std::vector<std::chrono::milliseconds> delays) {
    std::lock_guard guard(state_->mutex);
    state_->tokenDelays.assign(delays.begin(), delays.end());
}

// Replaces whatever is left of the earlier queue. When the queue runs dry, token requests fall
// back to the account's token.
void BarEmulator::setTokens(std::vector<std::string> tokens) {
    std::lock_guard guard(state_->mutex);
    state_->tokens.assign(tokens.begin(), tokens.end());
}

std::vector<json> BarEmulator::requests() const {
    std::lock_guard guard(state_->mutex);
    return state_->requests;
}

// Counts clients that left without asking too, so it can exceed the number of recorded requests.
int BarEmulator::connections() const {
    std::lock_guard guard(state_->mutex);
    return state_->connections;
}

bool BarEmulator::watchStatus(const std::string& suiteFolder) {
    State* s = state_.get();
    s->statusWatch = std::make_unique<platform::distributed::Subscription>(
        "com.ostrel.status.changed", [s, suiteFolder](const std::string& app) {
            if (app != "zoru") return;
            // A store of the bar's own, read afresh as another program would.
            platform::Defaults shared("com.ostrel.shared", suiteFolder);
            auto entry = shared.object("status.zoru");
            if (!entry) return;
            // Locked after the store has been read, so file access does not hold up the socket
            // workers.
            std::lock_guard guard(s->mutex);
            s->statuses.push_back(*entry);
        });
    return s->statusWatch->active();
}

std::vector<json> BarEmulator::statuses() const {
    std::lock_guard guard(state_->mutex);
    return state_->statuses;
}

// Asks the bus for the name without queueing: if another connection holds it, the answer is false
// at once and no later handover happens. Calling it again while holding the name still gives true.
bool BarEmulator::ownBusName() {
    State& s = *state_;
    if (!s.bus) s.bus = privateConnection();
    if (!s.bus) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        s.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "com.ostrel.bar", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_clear_error(&error);
    if (!reply) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1 || result == 4;  // primary owner, or already it
}

// Shares its connection with ownBusName, so the signal comes from the name's owner once that call
// has succeeded. Without it the sender owns no such name.
bool BarEmulator::post(const std::string& name) {
    if (!state_->bus) state_->bus = privateConnection();
    return state_->bus && emit(state_->bus, name);
}

bool BarEmulator::postAsStranger(const std::string& name) {
    GDBusConnection* stranger = privateConnection();
    if (!stranger) return false;
    bool sent = emit(stranger, name);
    g_dbus_connection_close_sync(stranger, nullptr, nullptr);
    g_object_unref(stranger);
    return sent;
}

}  // namespace testing_support
