#pragma once
// Between the engine's state and the relaunch code.

#include <string>
#include <vector>

namespace OTLanguage::detail {

// Hands the relaunch to the test seam when one is installed; true when it did.
bool launchThroughSeam(const std::string& executable, const std::vector<std::string>& arguments);
// The app's termination hook, or exit(0) when the app installed none.
void terminate();
// The running program's own executable, resolved; empty when unknown.
std::string ownExecutable();

}  // namespace OTLanguage::detail
