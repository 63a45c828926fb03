// A git repository's record from the vault, as the remote helper answers
// "list" (and a fetch that lists) with it: whatever the record says, each
// ref is one protocol line, and git's quoting of a reason is one line too.
#include "FuzzSupport.h"

#include "versions/hosting/Remote.h"
#include "versions/store/VaultGit.h"

#include <algorithm>

namespace {

bool oneLine(const std::string& line) {
    return std::none_of(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    if (auto refs = Refs::fromJSON(input)) {
        const auto lines = Remote::listing(*refs);
        const bool headLine = refs->head && refs->refs.count(*refs->head);
        fuzz::require(lines.size() == refs->refs.size() + (headLine ? 1 : 0) + 1, "one protocol line per ref");
        fuzz::require(lines.back().empty(), "the listing ends with its empty line");
        for (const auto& line : lines) fuzz::require(oneLine(line), "a protocol line holds no line end");
        for (const auto& [name, id] : refs->refs)
            fuzz::require(Refs::allowedName(name) && Refs::allowedId(id), "only names and ids git takes pass");
    }
    const std::string quoted = Remote::quoted(input);
    fuzz::require(oneLine(quoted), "a quoted reason is one line");
    return 0;
}
