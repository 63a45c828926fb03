#pragma once
// The HTTP client's reading of an answer, apart from the exchange around it,
// for the fuzz target that feeds it hostile bytes. Internal to the platform
// layer.

#include "platform/Fd.h"
#include "platform/Http.h"

#include <sys/socket.h>

#include <vector>

namespace platform::http::detail {

// Reads the answer waiting on `fd` (a connected socket; the request, if any,
// already sent) exactly as perform() reads one: status line, headers, body
// by length, chunks or end of stream, within the request's limit, idle time
// and stop. `fd` stays open.
std::variant<Response, NoAnswer> answerFrom(int fd, const Request& request);

// One address a host name resolved to.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t size = 0;
};

// A host's addresses in the order they are tried: IPv6 and IPv4 in turn,
// IPv6 first, each family in the order the resolver gave.
std::vector<Endpoint> tryingOrder(const std::vector<Endpoint>& resolved);

// A connection to one of `endpoints` (already in trying order), made as
// perform() makes one, within the request's idle time and stop; `name` is
// the host as error texts quote it.
std::variant<Fd, NoAnswer> connectAny(const std::vector<Endpoint>& endpoints, const Request& request,
                                      const std::string& name);

}  // namespace platform::http::detail
