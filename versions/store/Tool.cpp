#include "versions/store/Tool.h"

#include "platform/Files.h"

namespace Tool {
namespace {

// Argument 0 as the process was started with it: the first NUL-ended string
// of /proc/self/cmdline (empty when it cannot be read).
std::string argumentZero() {
    auto commandLine = platform::files::readFile("/proc/self/cmdline");
    if (!commandLine) return {};
    return commandLine->substr(0, commandLine->find('\0'));
}

}  // namespace

std::string nameFor(std::string_view argumentZero) {
    // A path's last component does not count a trailing slash.
    while (argumentZero.size() > 1 && argumentZero.back() == '/') argumentZero.remove_suffix(1);
    auto slash = argumentZero.find_last_of('/');
    auto last = slash == std::string_view::npos ? argumentZero : argumentZero.substr(slash + 1);
    return last == "git-remote-ostrel" ? "git-remote-ostrel" : "ostrel-git";
}

const std::string& name() {
    static const std::string computed = nameFor(argumentZero());
    return computed;
}

}  // namespace Tool
