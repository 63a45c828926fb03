/*
 * Runs an httplib server on a background thread; the port is bound before that thread starts, so
 * address() is right once start() returns.
 */
#include "testing/LoopbackServer.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace testing_support {

LoopbackServer::LoopbackServer(std::string who) : who_(std::move(who)) {}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error(who_ + " could not listen on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
    server_.stop();
    // Not joinable before start() or after an earlier join, so the destructor may follow an
    // explicit stop().
    if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace testing_support
