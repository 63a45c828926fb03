// The versions tool's JSON answers as the app reads them: whatever the bytes,
// every reader gives a value of its kind, and no size it reads is negative.
#include "FuzzSupport.h"

#include "git/OstrelGit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    if (auto list = OstrelGit::entries(input)) {
        (void)OstrelGit::report(*list);
        for (const auto& entry : *list) {
            (void)OstrelGit::version(entry);
            for (const char* key : {"changed", "files"})
                if (auto found = entry.find(key); found != entry.end())
                    for (const auto& change : OstrelGit::changes(*found))
                        fuzz::require(change.size >= 0, "a size read is never negative");
            if (auto found = entry.find("version"); found != entry.end()) (void)OstrelGit::version(*found);
        }
    }
    auto whole = nlohmann::json::parse(input, nullptr, false);
    if (!whole.is_discarded())
        for (const auto& change : OstrelGit::changes(whole))
            fuzz::require(change.size >= 0, "a size read is never negative");
    (void)OstrelGit::parseTime(input);
    return 0;
}
