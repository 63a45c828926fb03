#pragma once
// The HTTP client's reading of an answer, apart from the exchange around it,
// for the fuzz target that feeds it hostile bytes. Internal to the platform
// layer.

#include "platform/Http.h"

namespace platform::http::detail {

// Reads the answer waiting on `fd` (a connected socket; the request, if any,
// already sent) exactly as perform() reads one: status line, headers, body
// by length, chunks or end of stream, within the request's limit, idle time
// and stop. `fd` stays open.
std::variant<Response, NoAnswer> answerFrom(int fd, const Request& request);

}  // namespace platform::http::detail
