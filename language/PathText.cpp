/*
 * Shortens a path by comparing its text with the home folder's, after dropping the home's trailing
 * slashes.
 */
#include "language/PathText.h"

#include "platform/Places.h"

namespace PathText {

std::string short_(std::string_view path) {
    std::string base = platform::places::home();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty()) return std::string(path);  // no home: nothing to shorten
    if (path == base) return "~";
    // The slash stays in the result: "/home/ann/x" gives "~/x".
    if (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/') {
        return "~" + std::string(path.substr(base.size()));
    }
    return std::string(path);
}

}  // namespace PathText
