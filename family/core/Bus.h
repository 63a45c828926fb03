#pragma once
// The family's small dealings with the session bus and the shared suite.

#include <nlohmann/json.hpp>

#include <string>

namespace family::bus {

// Whether some connection owns `name` on the session bus; false without a bus.
bool nameHasOwner(const std::string& name);

// Everything stored in the shared suite "com.ostrel.shared" (empty when it
// cannot be read), read afresh on every call.
nlohmann::json sharedSuite();

}  // namespace family::bus
