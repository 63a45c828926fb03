/*
 * Text and path helpers over ICU and the platform's file layer; the path resolver walks up from
 * the full path to the nearest ancestor that exists, then puts the remaining tail back.
 */
#include "cleanup/detail/Text.h"

#include "platform/Files.h"

#include <climits>
#include <cstdlib>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace cleanup::detail {

std::string lowered(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::set<std::string> names(const std::string& folder) {
    const auto found = platform::files::names(folder);
    return {found.begin(), found.end()};
}

}  // namespace cleanup::detail

namespace cleanup::detail {

std::string resolvedPath(const std::string& path) {
    std::string standard = platform::files::standardize(path);
    std::string rest;
    std::string head = standard;
    while (!head.empty()) {
        char buffer[PATH_MAX];
        // If "/a/link" points to "/data" and "/a/link/gone" doesn't exist, the first try fails,
        // head becomes "/a/link", rest becomes "/gone", and the result is "/data/gone".
        if (realpath(head.c_str(), buffer) != nullptr) return platform::files::standardize(buffer + rest);
        if (head == "/") break;
        rest = "/" + platform::files::lastComponent(head) + rest;
        head = platform::files::parent(head);
    }
    return standard;
}

}  // namespace cleanup::detail
