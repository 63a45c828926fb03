/*
 * Plays a vault app on a Unix-domain socket, with one thread that takes connections one after
 * another. Each client goes from serve to handle, which reads the request, records it, answers by
 * the current mode and closes the connection. Tests change the mode, texts and grant from their
 * own thread, so a mutex guards what both sides touch. A pipe wakes the thread out of its waits,
 * which lets the destructor join it before the descriptors are closed.
 */
#include "testing/VaultAppEmulator.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testing_support {
namespace {

enum class Mode { grant, refuse, raw, silent };

std::string randomBase64(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw std::runtime_error("no random bytes");
    // EVP_EncodeBlock also writes a terminating NUL that its returned length leaves out, so the
    // buffer is one byte longer than the text: 32 bytes need 4 * 11 + 1 = 45, cut back to 44
    // below.
    std::string text(4 * ((count + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                 static_cast<int>(count));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// MSG_NOSIGNAL keeps a client that has hung up from ending the test process with SIGPIPE; the
// failed send just drops the rest of the answer.
void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t wrote = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

}  // namespace

struct VaultAppEmulator::State {
    std::string path;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::thread thread;

    // Guards the members declared below. The socket and the pipe above are set up before the
    // thread starts, so it reads them without the lock.
    mutable std::mutex lock;
    nlohmann::json grant = VaultAppEmulator::freshGrant();
    Mode mode = Mode::grant;
    std::string text;  // the refusal sentence or the raw answer
    std::size_t pieceSize = 0;
    std::vector<std::string> requests;
    int connections = 0;
    // Raised after the client is closed, while connections is raised before the answer goes out.
    int ended = 0;

    void serve();
    void handle(int client);
    std::string readRequest(int client);
    std::string answerTo(const std::string& request);
    void send(int client, const std::string& answer);
};

// The request ends where its JSON object ends; the client keeps its side
// open, so waiting for the end of the stream would never return.
std::string VaultAppEmulator::State::readRequest(int client) {
    std::string request;
    char block[4096];
    for (;;) {
        // The wake pipe is watched here too, since a client that sends nothing would otherwise
        // hold up the destructor.
        pollfd fds[2] = {{client, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return request;
        if (fds[1].revents != 0) return request;
        if (fds[0].revents == 0) continue;
        ssize_t got = ::read(client, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return request;
        request.append(block, static_cast<std::size_t>(got));
        // The whole text is tried again after each read, so half an object keeps the loop going.
        // If the client closes early, the bytes so far are returned as they are.
        if (nlohmann::json::accept(request)) return request;
    }
}

std::string VaultAppEmulator::State::answerTo(const std::string& request) {
    std::lock_guard guard(lock);
    if (mode == Mode::refuse) return nlohmann::json{{"error", text}}.dump();
    if (mode == Mode::raw) return text;
    // With exceptions off, broken JSON gives a discarded value, which is no object and so gets the
    // refusal below.
    auto object = nlohmann::json::parse(request, nullptr, false);
    bool wanted = object.is_object() && object.value("command", "") == "grant" &&
                  object.value("args", nlohmann::json()) == nlohmann::json::array({"git"});
    if (!wanted) return nlohmann::json{{"error", "Ostrel Vault can't answer that request."}}.dump();
    // The grant is dumped to a text first and then stored as a string, so a client parses the
    // answer and then its "out" once more.
    return nlohmann::json{{"out", grant.dump()}}.dump();
}

void VaultAppEmulator::State::send(int client, const std::string& answer) {
    std::size_t piece;
    {
        // Copied out so that the lock isn't held through the pauses.
        std::lock_guard guard(lock);
        piece = pieceSize;
    }
    if (piece == 0) return sendAll(client, answer);
    // An answer of 10 bytes in pieces of 4 goes out as 4, 4 and 2; substr cuts the last piece to
    // what is left.
    for (std::size_t at = 0; at < answer.size(); at += piece) {
        sendAll(client, std::string_view(answer).substr(at, piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void VaultAppEmulator::State::handle(int client) {
    std::string request = readRequest(client);
    Mode now;
    {
        std::lock_guard guard(lock);
        ++connections;
        if (!request.empty()) requests.push_back(request);
        now = mode;
    }
    // A connection without a request is counted but gets no answer, in any mode.
    if (!request.empty() && now != Mode::silent) send(client, answerTo(request));
    ::close(client);
    std::lock_guard guard(lock);
    ++ended;
}

void VaultAppEmulator::State::serve() {
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) handle(client);
    }
}

VaultAppEmulator::VaultAppEmulator(std::string socketPath) : state_(std::make_unique<State>()) {
    state_->path = std::move(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused as well, which leaves room for the NUL that the zeroed
    // address supplies.
    if (state_->path.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, state_->path.data(), state_->path.size());
    state_->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state_->listener < 0 || ::pipe2(state_->wake, O_CLOEXEC) != 0 ||
        ::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state_->listener, 8) != 0) {
        throw std::runtime_error(std::string("vault app emulator: ") + std::strerror(errno));
    }
    // The thread holds a plain pointer to the state, which stays good because the destructor joins
    // it before state_ is freed.
    state_->thread = std::thread([state = state_.get()] { state->serve(); });
}

VaultAppEmulator::~VaultAppEmulator() {
    // The byte is never read, so the pipe stays readable and ends both waits in turn:
    // readRequest's, if a client is being served, and then serve's.
    if (state_->wake[1] >= 0) (void)::write(state_->wake[1], "x", 1);
    if (state_->thread.joinable()) state_->thread.join();
    for (int fd : {state_->listener, state_->wake[0], state_->wake[1]}) {
        if (fd >= 0) ::close(fd);
    }
    ::unlink(state_->path.c_str());
}

const std::string& VaultAppEmulator::socketPath() const { return state_->path; }

nlohmann::json VaultAppEmulator::grant() const {
    std::lock_guard guard(state_->lock);
    return state_->grant;
}

void VaultAppEmulator::setGrant(nlohmann::json grant) {
    std::lock_guard guard(state_->lock);
    state_->grant = std::move(grant);
}

nlohmann::json VaultAppEmulator::freshGrant(const std::string& server) {
    return {{"space", "git"},          {"server", server},
            {"token", randomBase64(24)}, {"key", randomBase64(32)},
            {"email", "someone@example.com"}, {"grant", randomBase64(9)}};
}

void VaultAppEmulator::grantRequests() {
    std::lock_guard guard(state_->lock);
    state_->mode = Mode::grant;
}

void VaultAppEmulator::refuse(std::string sentence) {
    std::lock_guard guard(state_->lock);
    state_->mode = Mode::refuse;
    state_->text = std::move(sentence);
}

void VaultAppEmulator::answerWith(std::string bytes) {
    std::lock_guard guard(state_->lock);
    state_->mode = Mode::raw;
    state_->text = std::move(bytes);
}

void VaultAppEmulator::closeWithoutAnswer() {
    std::lock_guard guard(state_->lock);
    state_->mode = Mode::silent;
}

void VaultAppEmulator::sendInPieces(std::size_t pieceSize) {
    std::lock_guard guard(state_->lock);
    state_->pieceSize = pieceSize;
}

std::vector<std::string> VaultAppEmulator::requests() const {
    std::lock_guard guard(state_->lock);
    return state_->requests;
}

int VaultAppEmulator::connections() const {
    std::lock_guard guard(state_->lock);
    return state_->connections;
}

}  // namespace testing_support

namespace testing_support {

// Looks at ended every 2 ms and lets go of the lock in between, since handle needs it to count.
// The count runs from the emulator's start, so waiting for a second connection takes 2, not 1.
bool VaultAppEmulator::waitForConnections(int count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard guard(state_->lock);
            if (state_->ended >= count) return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace testing_support
