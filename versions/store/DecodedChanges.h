#pragma once
// This computer's cache of one repository's change descriptions, decoded:
// each description's compact form (Binary.h) filed under the SHA-256 of the
// record text it was decoded from. An entry is only ever taken for the very
// bytes it came from, so whichever chain, repository or version of a record
// asks, the answer is what decoding that record's text gives; a record it
// does not hold is decoded from its text and kept for the next time.
//
// A record kept in a file need not even be read: the cache also notes, per
// record file, the digest of what it held and the file's identity as the file
// system gave it then (device, inode, size, modification and change times).
// While the file shows that same identity its bytes are the ones digested: a
// file written again, replaced or edited in place gets a new change time at
// least. A file changed less than two seconds before it was read is not
// noted, so that a later change cannot share its change time on a file system
// whose clock is coarse.
//
// The file, `<repository cache>/history`: a first line naming the form and
// its layout, then the entries, each a kind byte and its fields (integers are
// 8 bytes, little-endian): 'D', the digest (64 hex digits), the form's length
// and the form; or 'F', the digest, the seven numbers of the file's identity,
// the length of its path and the path. Last comes check() of everything
// before it. A file cut short, damaged, or of another layout is
// taken for an empty one and written anew. It holds what the records folder beside it
// holds, in another form, and is kept the same way: mode 0600, in the
// repository's cache folder (0700). It is written by a new name and renamed
// over the old one, never synced: a file a crash left short fails its check.
//
// One object serves one load, one change after another; two commands writing
// at once each leave a whole file, and the last one stays.

#include "platform/Result.h"
#include "versions/store/Binary.h"
#include "versions/store/ChangeMeta.h"

#include <cstdint>
#include <deque>
#include <map>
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

    using Versions = std::map<std::string, Version>;

    // The description of the record text `record`: from the file when it holds
    // it, else decoded from the text (StoreJson::changeMeta). Nothing when the
    // text is not a description. Given `versions`, the description's versions
    // go there by id (a later one of an id replacing the earlier), and the
    // answer's are left empty; it holds nothing of use with no answer.
    std::optional<ChangeMeta> decode(std::string_view record, Versions* versions = nullptr);

    // The description in the record file at `path`: taken from this cache
    // without reading the file while the file is as it was noted, else read
    // and decoded as `decode` does. Fails only when the file cannot be read.
    platform::Result<std::optional<ChangeMeta>> decodeFile(const std::string& path, Versions* versions = nullptr);

    // The same two, with the description's versions and pack rows left in
    // their compact forms (StoreBinary::Framed, StoreBinary::packRows), to be
    // read when wanted, and the answer's left empty: the views stay good
    // while this object lives.
    struct Unread {
        std::vector<StoreBinary::Framed> versions;
        std::string_view pack;
    };
    std::optional<ChangeMeta> decode(std::string_view record, Unread& unread);
    platform::Result<std::optional<ChangeMeta>> decodeFile(const std::string& path, Unread& unread);

    // Writes the file anew, with the entries of the records asked for (in the
    // order first asked) and the notes of the files read, when it lacked one
    // of them, held others, or a note is new or changed (a note merely
    // missing is kept as it was); a file that cannot be written is left as
    // it was. Returns whether it wrote.
    bool keep();

    // The file's check of `bytes`: their CRC-32 as 8 lower-case hex digits.
    // It is there for a file a crash cut short or a disk damaged, whose every
    // byte a load would otherwise believe; the SHA-256 it stood in for cost a
    // status of a long history more than reading the file.
    static std::string check(std::string_view bytes);

    // What the file system says of a file; two equal ones are taken for the
    // same bytes.
    struct Identity {
        std::uint64_t device = 0, inode = 0, size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0,
                      changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Noted {
        Identity identity;
        std::string_view digest;
    };

private:
    // Where a description's versions go: into a map, left as forms, or (both
    // null) into the answer.
    struct Into {
        Versions* map = nullptr;
        Unread* forms = nullptr;
    };
    platform::Result<std::optional<ChangeMeta>> decodeFile(const std::string& path, Into into);
    // The description of `record`, whose digest is `digest`.
    std::optional<ChangeMeta> decode(std::string_view record, std::string digest, Into into);
    // The description in a form this file holds; nothing if it somehow does not read.
    static std::optional<ChangeMeta> fromForm(std::string_view form, Into into);

    std::string path_;
    std::string_view bytes_;                                       // the file, mapped
    std::unordered_map<std::string_view, std::string_view> held_;  // digest -> form, views into bytes_
    std::deque<std::string> made_;                                 // forms of the records decoded here
    std::vector<std::pair<std::string, std::string_view>> asked_;  // digest -> form, each digest once
    std::unordered_set<std::string> seen_;                         // digests asked for
    std::unordered_map<std::string_view, Noted> files_;            // record path -> as noted, views into bytes_
    struct Noting {
        Identity identity;
        std::string digest;
    };
    std::map<std::string, Noting> noted_;                          // record path -> as noted by this load
    bool renoted_ = false;                                         // a note of this load differs from the file's
    bool lacked_ = false;
};
