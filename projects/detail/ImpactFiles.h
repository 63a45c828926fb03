#pragma once
// The impact report's rules over the project's tracked files: the name index
// (does any other file mention this one?), committed build output, data and
// big files nothing uses, and source files no entry point reaches. One object
// lives for one report, on the report's thread.

#include "projects/ProductionMap.h"
#include "projects/Recommendation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace projects::detail {

class ImpactFiles {
public:
    // `hasGit`: the map's files are a repository's tracked files, so advice
    // may speak of keeping them in Git.
    ImpactFiles(std::string folder, const ProductionMap& map, bool hasGit);

    // The steps in the report's order. Each appends to the given lists.
    void indexNames();
    void buildOutput(std::vector<Recommendation>& recommendations, std::vector<std::string>& kept);
    void dataAndLargeFiles(std::vector<Recommendation>& recommendations,
                           std::vector<std::string>& kept);
    void unusedSources(std::vector<Recommendation>& recommendations, std::vector<std::string>& kept);

    // Notes that `file` contains `word`; a word keeps at most two files.
    void note(const std::string& word, const std::string& file);
    // Another file that mentions `path` by its path, "./" + path, its file
    // name or (with `alsoBareName`, 3 characters or more) its name without
    // the extension; nothing when no other file does.
    std::optional<std::string> namedElsewhere(const std::string& path, bool alsoBareName) const;
    // The item's own size (a link is not followed); 0 when unreadable.
    std::int64_t size(const std::string& path) const;

private:
    void indexText(const std::string& text, const std::string& file);
    bool isLive(const std::string& path) const { return map_.liveFiles.count(path) > 0; }
    bool isHandled(const std::string& path) const { return handled_.count(path) > 0; }

    std::string folder_;
    const ProductionMap& map_;
    bool hasGit_;
    // Word -> up to two distinct files containing it, in the order noted.
    std::unordered_map<std::string, std::vector<std::string>> index_;
    std::int64_t budget_;
    std::unordered_set<std::string> handled_;  // files that already carry a recommendation
};

}  // namespace projects::detail
