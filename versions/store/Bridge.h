#pragma once
// The one request of the tools to the family's vault app, over its local
// Unix-domain socket. The exchange: connect; check that the peer is the vault
// app (nothing is written otherwise); write one compact JSON object
//     {"command": ..., "args": [...], "via": "Ostrel Zoru"}
// with no terminator, keeping our side open; read until the app closes the
// connection; the answer is one JSON object whose "out" string is the result,
// or whose "error" string is a sentence for the user.
//
// There is no time-out: the vault app may be waiting for the user to unlock
// it or to allow the request.

#include "platform/Result.h"
#include "versions/store/PeerCheck.h"

#include <string>
#include <string_view>
#include <vector>

namespace Bridge {

inline constexpr std::string_view socketVariable = "OV_SOCKET";
// Below the data home ($XDG_DATA_HOME, else ~/.local/share), where every
// support folder of the family lives on this desktop.
inline constexpr std::string_view defaultSocket = "Ostrel Vault/ov.sock";
inline constexpr std::string_view via = "Ostrel Zoru";

// "OV_SOCKET" when the environment has it (verbatim, even empty), else the
// default socket under the data home.
std::string socketPath();

// The request's bytes as written to the socket.
std::string request(std::string_view command, const std::vector<std::string>& args);

// One request over a new connection to socketPath(); the answer's "out" text
// (empty when the answer has neither "out" nor "error").
platform::Result<std::string> ask(std::string_view command, const std::vector<std::string>& args,
                                  const PeerCheck& peer = vaultAppCheck());

}  // namespace Bridge
