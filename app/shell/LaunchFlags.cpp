#include "app/shell/LaunchFlags.h"

#include <algorithm>

namespace shell {

LaunchFlags LaunchFlags::parse(const std::vector<std::string>& arguments) {
    LaunchFlags flags;
    auto has = [&](const char* word) {
        return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
    };
    flags.demo = has("--demo");
    flags.quit = has("--quit");
    auto shots = std::find(arguments.begin(), arguments.end(), "--shots");
    if (shots != arguments.end() && std::next(shots) != arguments.end()) flags.shots = *std::next(shots);
    return flags;
}

}  // namespace shell
