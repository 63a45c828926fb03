#pragma once
// Which of the two command-line tools is running, for sentences that tell the
// user what to type ("Run: ostrel-git connect").

#include <string>
#include <string_view>

namespace Tool {

// "git-remote-ostrel" when the last path component of argument 0 is exactly
// that (git starts the helper by that name, often through a link); otherwise
// "ostrel-git", also when there is no argument 0. Computed once per process.
const std::string& name();

// The same rule for a given argument 0.
std::string nameFor(std::string_view argumentZero);

}  // namespace Tool
