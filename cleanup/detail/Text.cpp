#include "cleanup/detail/Text.h"

#include "platform/Files.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace cleanup_detail {

bool isValidUtf8(std::string_view text) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string repairUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c < 0) out += "\xEF\xBF\xBD";
        else out.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

std::string lowered(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string trimmed(std::string_view text) {
    const char* space = " \t\n\r\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

std::set<std::string> names(const std::string& folder) {
    std::set<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") found.insert(std::move(name));
    }
    closedir(dir);
    return found;
}

}  // namespace cleanup_detail

namespace cleanup_detail {

std::string resolvedPath(const std::string& path) {
    std::string standard = platform::files::standardize(path);
    std::string rest;
    std::string head = standard;
    while (!head.empty()) {
        char buffer[PATH_MAX];
        if (realpath(head.c_str(), buffer) != nullptr) return platform::files::standardize(buffer + rest);
        if (head == "/") break;
        rest = "/" + platform::files::lastComponent(head) + rest;
        head = platform::files::parent(head);
    }
    return standard;
}

}  // namespace cleanup_detail
