#pragma once
// The HTTP server under each loopback emulator: 127.0.0.1 at a port the
// system picks, answering on a thread of its own from start() until stop().
// The emulator adds its routes and settings to http() before start() and
// keeps everything they use; it stops the server before that state goes, as
// a request in flight may still be using it. Only the emulators' .cpp files
// include this (they alone see cpp-httplib).

#include <httplib.h>

#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
public:
    // `who` names the emulator in the error when nothing can listen:
    // "the GitHub emulator".
    explicit LoopbackServer(std::string who);
    ~LoopbackServer();  // stop()
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http() { return server_; }

    // Binds and serves; returns once the server is running, since a stop()
    // before that would be lost and the end would wait for ever. Throws
    // std::runtime_error when it can't bind.
    void start();
    // Stops answering and waits for the thread. Safe to call again.
    void stop();

    int port() const { return port_; }  // 0 before start()
    std::string address() const;        // "http://127.0.0.1:<port>"

private:
    std::string who_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace testing_support
