#pragma once
// This computer's cache of one repository's change descriptions, decoded:
// each description's compact form (Binary.h) filed under the SHA-256 of the
// record text it was decoded from. An entry is only ever taken for the very
// bytes it came from, so whichever chain, repository or version of a record
// asks, the answer is what decoding that record's text gives; a record it
// does not hold is decoded from its text and kept for the next time.
//
// The file, `<repository cache>/history`: a first line naming the form and
// its layout, then per entry the digest (64 hex digits), the form's length (8
// bytes, little-endian) and the form, then the SHA-256 (hex) of everything
// before it. A file cut short, damaged, or of another layout is taken for an
// empty one and written anew. It holds what the records folder beside it
// holds, in another form, and is kept the same way: mode 0600, in the
// repository's cache folder (0700). It is written by a new name and renamed
// over the old one, never synced: a file a crash left short fails its check.
//
// One object serves one load, one change after another; two commands writing
// at once each leave a whole file, and the last one stays.

#include "versions/store/ChangeMeta.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class DecodedChanges {
public:
    // Reads the file at `path`, when there is a good one.
    explicit DecodedChanges(std::string path);
    ~DecodedChanges();
    DecodedChanges(const DecodedChanges&) = delete;
    DecodedChanges& operator=(const DecodedChanges&) = delete;

    // The description of the record text `record`: from the file when it holds
    // it, else decoded from the text (StoreJson::changeMeta). Nothing when the
    // text is not a description.
    std::optional<ChangeMeta> decode(std::string_view record);

    // Writes the file anew, with the entries of the records asked for (in the
    // order first asked), when it lacked one of them or held others; a file
    // that cannot be written is left as it was. Returns whether it wrote.
    bool keep();

private:
    std::string path_;
    std::string_view bytes_;                                       // the file, mapped
    std::unordered_map<std::string_view, std::string_view> held_;  // digest -> form, views into bytes_
    std::deque<std::string> made_;                                 // forms of the records decoded here
    std::vector<std::pair<std::string, std::string_view>> asked_;  // digest -> form, each digest once
    std::unordered_set<std::string> seen_;                         // digests asked for
    bool lacked_ = false;
};
