/*
 * Keeps a list of change ids per label as a text file in a git directory. The file is the only
 * state: read parses it afresh, add appends a line, and writeOnly replaces it whole and also
 * serves add when no file exists yet. Ids are lower-cased on both writing and reading, so callers
 * look them up in lower case.
 */
#include "versions/hosting/Unpacked.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <cctype>
#include <fstream>

namespace {

bool isUUID(std::string_view text) {
    // Accepts the 8-4-4-4-12 shape in either case. A line ending in a carriage return has 37
    // characters and fails here.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string folderOf(std::string_view gitDir) { return std::string(gitDir) + "/ostrel"; }

}  // namespace

namespace Unpacked {

std::string file(std::string_view gitDir, std::string_view label) {
    return folderOf(gitDir) + "/" + std::string(label) + ".unpacked";
}

std::set<std::string> read(std::string_view gitDir, std::string_view label) {
    std::set<std::string> ids;
    auto text = platform::files::readFile(file(gitDir, label));
    if (!text) return ids;
    std::size_t start = 0;
    // After the last line, with or without its line feed, start ends up past size and the loop
    // stops.
    while (start <= text->size()) {
        auto end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const auto line = std::string_view(*text).substr(start, end - start);
        if (isUUID(line)) ids.insert(platform::text::lowerASCII(line));
        start = end + 1;
    }
    return ids;
}

platform::Status add(std::string_view gitDir, std::string_view label, std::string_view change) {
    const auto path = file(gitDir, label);
    if (!platform::files::exists(path)) return writeOnly(gitDir, label, change);
    std::ofstream stream(path, std::ios::app | std::ios::binary);
    stream << platform::text::lowerASCII(change) << '\n';
    // Closing first flushes the buffered line, so a write that fails only then still shows in the
    // stream's state.
    stream.close();
    if (!stream) return platform::fail("Couldn't write " + path + ".");
    return {};
}

platform::Status writeOnly(std::string_view gitDir, std::string_view label, std::string_view change) {
    if (auto made = platform::files::makeFolders(folderOf(gitDir)); !made) return made;
    return platform::files::writeAtomically(file(gitDir, label), platform::text::lowerASCII(change) + "\n");
}

}  // namespace Unpacked
