/*
 * Carries one command to the vault app and turns its reply into text or an error. `ask` drives it:
 * the socket path becomes an address, the connection is made and its peer checked, and just then
 * is the request written and the reply read to its end. No state outlives a call, since the
 * descriptor belongs to a local `Socket`, closed on every way out.
 */
#include "versions/store/Bridge.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "versions/store/Failure.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace Bridge {
namespace {

constexpr std::size_t kBlock = 65'536;

// Opening can fail and leave -1, so `get()` has to be tested before use; the destructor skips that
// value.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Nothing for a path the address cannot hold whole: a path cut to fit would
// name another socket.
std::optional<sockaddr_un> addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict bound keeps a byte for the ending NUL, already there from the zeroed address:
    // with a 108-byte `sun_path`, 107 bytes fit and 108 are refused.
    if (path.size() >= sizeof(address.sun_path) || path.find('\0') != std::string::npos) return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the app has closed would raise SIGPIPE and
        // end the whole process instead of returning an error.
        ssize_t wrote = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// Until the app closes the connection; an error counts as the end.
std::string readAll(int fd) {
    std::string answer;
    std::string block(kBlock, '\0');
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        // After an error the part already read is returned; JSON cut short there fails to parse in
        // `outOf`.
        if (got <= 0) return answer;
        answer.append(block.data(), static_cast<std::size_t>(got));
    }
}

// An "error" string wins over "out"; `{}` gives an empty text, while an empty answer is an error.
platform::Result<std::string> outOf(const std::string& answer) {
    // The `false` turns exceptions off, so malformed text comes back as a discarded value.
    auto object = nlohmann::json::parse(answer, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return Failure("No answer from Ostrel Vault.").error();
    if (auto error = object.find("error"); error != object.end() && error->is_string()) {
        return Failure(error->get<std::string>()).error();
    }
    if (auto out = object.find("out"); out != object.end() && out->is_string()) return out->get<std::string>();
    return std::string();
}

}  // namespace

std::string socketPath() {
    if (const char* value = std::getenv(std::string(socketVariable).c_str())) return value;
    return platform::files::join(platform::places::dataHome(), defaultSocket);
}

std::string request(std::string_view command, const std::vector<std::string>& args) {
    // Keys come out sorted: "get" with one argument "a" gives
    // {"args":["a"],"command":"get","via":"Ostrel Zoru"}. Text must be UTF-8, or `dump` throws.
    nlohmann::json object = {{"command", command}, {"args", args}, {"via", via}};
    return object.dump();
}

platform::Result<std::string> ask(std::string_view command, const std::vector<std::string>& args,
                                  const PeerCheck& peer) {
    auto path = socketPath();
    Socket socket;
    if (socket.get() < 0) return Failure("Couldn't open a socket.").error();
    auto address = addressOf(path);
    if (!address) return Failure("The path of Ostrel Vault's socket is too long: " + path).error();
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return Failure("Ostrel Vault isn't open. Open it, unlock it, and try again.").error();
    }
    if (auto trusted = peer.check(socket.get()); !trusted) return trusted.error();
    // The answer is read even when the write was cut short: the app may have
    // answered (with an "error") before taking the whole request.
    (void)writeAll(socket.get(), request(command, args));
    return outOf(readAll(socket.get()));
}

}  // namespace Bridge
