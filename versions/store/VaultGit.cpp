/*
 * Reads and writes the repositories in a user's Vault, sealing names, keys and change records
 * before they go to the server. The grant's key opens each repository's own key, and that key
 * opens its name, its change records and its files. Reading runs from the listing through the
 * chain of changes to unlocking one change's file. Writing announces a change, streams the locked
 * bytes while they are being made, and ends with a commit call; a change without a file needs the
 * announcement only. Ids are brought to lower case because they go into the labels under which
 * values are sealed and opened.
 */
#include "versions/store/VaultGit.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "versions/store/Words.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/Primitives.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/Interrupt.h"
#include "versions/store/Model.h"
#include "versions/store/Tool.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;

constexpr std::string_view kBadAnswer = "Bad answer from the server.";

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

using platform::text::lowerASCII;

// Names are looked up by this form, so a name that could not be converted
// must not stand in for it: without the library the run ends.
std::string lowerUnicode(std::string_view text) {
    std::optional<std::string> out = platform::unicode::lowered(text);
    if (!out) platform::unicode::stop();
    return std::move(*out);
}

// Text that is a UUID (any letter case), as lower-case canonical text.
std::optional<std::string> uuidAt(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const std::string& text = found->get_ref<const std::string&>();
    if (!platform::isUUID(text)) return std::nullopt;
    return lowerASCII(text);
}

std::optional<std::string> stringAt(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Never fails: a missing or non-numeric value gives 0, an unsigned value above the signed maximum
// is held at that maximum, and a fraction is cut towards zero, so 12.9 gives 12.
std::int64_t int64At(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return 0;
    // The library counts unsigned numbers as integers too, so this test must come before the
    // integer one; otherwise a value above the signed maximum would come out negative.
    if (found->is_number_unsigned()) {
        auto n = found->get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(n);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    double value = found->get<double>();
    // Casting a double outside the 64-bit range is undefined. The bound lies a little under 2^63,
    // about 9.223e18, so whatever passes fits.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(value);
}

// White space and line ends as the tools trim them: the Unicode separators
// (Zs, Zl, Zp), tab to carriage return, and NEL.
bool isBlank(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    std::optional<bool> separator = platform::unicode::isSeparator(c);
    if (!separator) platform::unicode::stop();
    return *separator;
}

// For two spaces, "a b", a space and a line feed, first becomes 2 and end becomes 5, which gives
// "a b". The result is a view into the argument and lives no longer than it does.
std::string_view trimBlanks(std::string_view text) {
    // Scalars are walked from the front; the end is found by remembering the
    // end of the last scalar that is not blank.
    std::size_t at = 0, first = std::string_view::npos, end = 0;
    while (at < text.size()) {
        auto scalar = platform::text::scalarAt(text, at);
        // A byte that starts no valid scalar is stepped over as one non-blank byte, so it is kept
        // and the walk still moves on.
        std::size_t length = scalar ? scalar->length : 1;
        if (!scalar || !isBlank(scalar->value)) {
            if (first == std::string_view::npos) first = at;
            end = at + length;
        }
        at += length;
    }
    if (first == std::string_view::npos) return {};
    return text.substr(first, end - first);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && lowerASCII(std::string(text.substr(0, prefix.size()))) == prefix;
}

// A record already on disk is never overwritten. Failures are ignored because the file only saves
// asking again: a record that is missing later makes chain request everything.
void keepRecord(const std::string& file, const std::string& folder, std::string_view bytes) {
    if (platform::files::exists(file)) return;
    (void)platform::files::makeFolders(folder, 0700);
    (void)platform::files::writeAtomically(file, bytes, 0600);
}

// Optional fields fall back instead of failing: no format means "snapshot", no size means 0, and
// full is true only for a real JSON true.
Change changeFrom(const json& entry, std::string id, std::string meta) {
    Change change;
    change.id = std::move(id);
    change.parent = uuidAt(entry, "parent");
    change.meta = std::move(meta);
    change.format = stringAt(entry, "format").value_or("snapshot");
    change.size = int64At(entry, "size");
    auto full = entry.find("full");
    change.full = full != entry.end() && full->is_boolean() && full->get<bool>();
    change.url = stringAt(entry, "url");
    return change;
}

std::string textOf(const VaultCrypto::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// ---- Refs ---------------------------------------------------------------

std::string Refs::json() const {
    nlohmann::json out = {{"refs", refs}};
    if (head) out["head"] = *head;
    // Without the replace handler, dump throws on a string that isn't valid UTF-8; with it, the
    // bad bytes become the replacement character.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// All or nothing: the first bad name, id or type fails the whole parse, so a caller never gets
// part of the refs.
platform::Result<Refs> Refs::fromJSON(std::string_view bytes) {
    const auto notRefs = [] {
        return platform::fail("The data couldn't be read because it isn't in the correct format.");
    };
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value,
    // tested next.
    auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return notRefs();
    auto refs = parsed.find("refs");
    if (refs == parsed.end() || !refs->is_object()) return notRefs();
    const auto badName = [](const std::string& name) {
        return failure("Your Vault holds a ref whose name git doesn't allow: " + Words::shownLine(name) +
                       ". Nothing of it was passed to git.");
    };
    Refs out;
    for (const auto& [name, id] : refs->items()) {
        if (!id.is_string()) return notRefs();
        if (!allowedName(name)) return badName(name);
        const auto& object = id.get_ref<const std::string&>();
        if (!allowedId(object))
            return failure("Your Vault holds a ref (" + Words::shownLine(name) + ") that points at " + Words::shownLine(object) +
                           ", which isn't a git object id. Nothing of it was passed to git.");
        out.refs[name] = object;
    }
    auto head = parsed.find("head");
    // A null head counts as no head; any other value that isn't a string is a format error.
    if (head != parsed.end() && !head->is_null()) {
        if (!head->is_string()) return notRefs();
        if (!allowedName(head->get_ref<const std::string&>())) return badName(head->get<std::string>());
        out.head = head->get<std::string>();
    }
    return out;
}

// Accepts "refs/heads/main" and refuses "refs/heads/.x", "refs/heads/a..b" and
// "refs/heads/a.lock". Case is left alone, and bytes above 0x7f are let through.
bool Refs::allowedName(std::string_view name) {
    if (name.substr(0, 5) != "refs/" || name == "@") return false;
    // The prefix test above has already refused an empty name, which back() could not handle.
    if (name.back() == '/' || name.back() == '.') return false;
    if (name.find("..") != std::string_view::npos || name.find("//") != std::string_view::npos ||
        name.find("@{") != std::string_view::npos)
        return false;
    for (const char c : name) {
        // A plain char may be signed, and then the bytes of non-ASCII letters would be negative
        // and be taken for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view(" ~^:?*[\\").find(c) != std::string_view::npos) return false;
    }
    // These rules hold for each component, not just the last: "refs/heads/x.lock/y" is refused as
    // well.
    for (const auto& part : platform::text::split(name, '/')) {
        if (part.empty() || part.front() == '.') return false;
        if (part.size() >= 5 && part.substr(part.size() - 5) == ".lock") return false;
    }
    return true;
}

bool Refs::allowedId(std::string_view id) {
    // Git ids are 40 hex digits with SHA-1 and 64 with SHA-256. Upper-case digits are refused, as
    // are shortened ids.
    if (id.size() != 40 && id.size() != 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// ---- Names --------------------------------------------------------------

VaultGit::VaultGit(Grant grant) : grant_(std::move(grant)), api_(grant_.server, grant_.token) {}

platform::Result<VaultGit> VaultGit::open(const Grant::Sources& sources) {
    auto grant = Grant::load(sources);
    if (!grant) return grant.error();
    return VaultGit(std::move(*grant));
}

std::string VaultGit::cleanName(std::string_view name) {
    std::string text = platform::text::repairUTF8(name);
    // A text that doesn't decode, or decodes to something other than UTF-8, is used as it was
    // typed.
    if (auto decoded = platform::text::percentDecode(text); decoded && platform::text::isValidUTF8(*decoded))
        text = std::move(*decoded);
    // From here on rest points into text, so text must not change until out has been copied from
    // it.
    std::string_view rest = trimBlanks(text);
    if (startsWithNoCase(rest, "ostrel://")) rest.remove_prefix(9);
    if (startsWithNoCase(rest, "ostrel::")) rest.remove_prefix(8);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // This follows the slash trimming so that "notes.git/" loses its ending too.
    if (rest.size() >= 4 && lowerASCII(std::string(rest.substr(rest.size() - 4))) == ".git") rest.remove_suffix(4);
    std::string out(rest);
    // A slash left inside the name becomes a hyphen: "team/notes" turns into "team-notes".
    std::replace(out.begin(), out.end(), '/', '-');
    return out;
}

// The form in which names are compared: "My_Repo", "my repo" and "My-Repo" all give "my-repo". It
// serves only for matching; the name a user sees keeps its own spelling.
std::string VaultGit::key(std::string_view name) {
    std::string out = lowerUnicode(cleanName(name));
    std::replace(out.begin(), out.end(), '_', '-');
    std::replace(out.begin(), out.end(), ' ', '-');
    return out;
}

// ---- Repositories -------------------------------------------------------

VaultGit::Opened VaultGit::repositoryFrom(const json& entry, Repository& out) const {
    if (!entry.is_object()) return Opened::malformed;
    auto id = uuidAt(entry, "id");
    auto sealedKey = stringAt(entry, "key");
    auto sealedName = stringAt(entry, "name");
    if (!id || !sealedKey || !sealedName) return Opened::malformed;
    // Two steps, in this order: the grant's key opens the repository key, and only that key opens
    // the name.
    auto key = VaultCrypto::openKey(*sealedKey, grant_.key, VaultLabels::repositoryKeyLabel(*id));
    if (!key) return Opened::no;
    auto name = VaultCrypto::open(*sealedName, *key, VaultLabels::repositoryNameLabel(*id));
    if (!name) return Opened::no;
    auto trashed = entry.find("trashed");
    // A repository counts as trashed when the field holds a string; null, false or no field at all
    // leaves it untrashed.
    out = Repository{*id, platform::text::repairUTF8(textOf(*name)), *key, uuidAt(entry, "tip"),
                     trashed != entry.end() && trashed->is_string()};
    return Opened::yes;
}

// Malformed entries are left out without a trace, while those that this grant can't open are
// reported by id, trashed or not, so that find can warn about them.
platform::Result<VaultGit::Listing> VaultGit::listing(bool includeTrash) const {
    auto answer = api_.call("repos");
    if (!answer) return answer.error();
    Listing result;
    std::vector<Repository> out;
    auto listed = answer->find("repos");
    if (listed != answer->end() && listed->is_array()) {
        for (const json& entry : *listed) {
            Repository repository;
            switch (repositoryFrom(entry, repository)) {
            case Opened::yes:
                if (includeTrash || !repository.trashed) out.push_back(std::move(repository));
                break;
            case Opened::no:
                // The id always has a value here, because repositoryFrom answers no only after it
                // has read the id from the same entry.
                result.unopened.push_back(*uuidAt(entry, "id"));
                break;
            case Opened::malformed:
                break;
            }
        }
    }
    // Names are lowered once up front rather than in each comparison. Indexes are sorted instead
    // of repositories, so lowered and out stay aligned until the move at the end, and equal names
    // keep the server's order.
    std::vector<std::string> lowered;
    for (const auto& repository : out) lowered.push_back(lowerUnicode(repository.name));
    std::vector<std::size_t> order(out.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return Model::pathLess(lowered[a], lowered[b]); });
    for (std::size_t i : order) result.repositories.push_back(std::move(out[i]));
    return result;
}

// Drops the ids of repositories that could not be opened; a caller that must know of them has to
// use listing.
platform::Result<std::vector<Repository>> VaultGit::repositories(bool includeTrash) const {
    auto all = listing(includeTrash);
    if (!all) return all.error();
    return std::move(all->repositories);
}

std::string VaultGit::unopenedSentence(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " repository in your Vault can't" : " repositories in your Vault can't") +
           " be opened with this connection: connect again with: " + Tool::name() + " connect";
}

// An empty optional means that no repository has the name, and it is given only when the whole
// list could be opened. If several match, the first in sorted order wins.
platform::Result<std::optional<Repository>> VaultGit::find(std::string_view name, bool includeTrash) const {
    auto all = listing(includeTrash);
    if (!all) return all.error();
    const std::string wanted = key(name);
    for (auto& repository : all->repositories)
        if (key(repository.name) == wanted) return std::optional<Repository>(std::move(repository));
    // The wanted repository may be one of those that did not open, so "not found" would be a
    // guess, and create could then make a second one of the same name.
    if (!all->unopened.empty()) return failure(unopenedSentence(all->unopened.size()));
    return std::optional<Repository>();
}

// With "Notes" and "notes-2" taken, "Notes" gives "Notes 3", because "Notes 2" and "notes-2" share
// one key. Trashed repositories hold on to their names as well.
platform::Result<std::string> VaultGit::freeName(std::string_view name) const {
    auto all = repositories(true);
    if (!all) return all.error();
    std::set<std::string> taken;
    for (const auto& repository : *all) taken.insert(key(repository.name));
    const std::string clean = cleanName(name);
    std::string candidate = clean;
    for (long number = 2; taken.count(key(candidate)) > 0; ++number) candidate = clean + " " + std::to_string(number);
    return candidate;
}

platform::Result<Repository> VaultGit::create(std::string_view name) const {
    const std::string clean = cleanName(name);
    if (clean.empty()) return failure("Give the repository a name.");
    // The trash is searched too, so a restored repository doesn't come back beside a new one of
    // the same name.
    auto existing = find(clean, true);
    if (!existing) return existing.error();
    if (*existing) return failure("There's already a repository called " + (*existing)->name + " in your Vault.");
    // The id is chosen here and not by the server, because the labels of both sealed values are
    // built from it before the call.
    const std::string id = lowerASCII(platform::newUUID());
    const auto repositoryKey = VaultCrypto::SymmetricKey::random();
    json body = {{"id", id},
                 {"name", VaultCrypto::seal(VaultCrypto::viewOf(clean), repositoryKey,
                                            VaultLabels::repositoryNameLabel(id))},
                 {"key", VaultCrypto::sealKey(repositoryKey, grant_.key, VaultLabels::repositoryKeyLabel(id))}};
    auto answer = api_.call("create", body);
    if (!answer) return answer.error();
    // A new repository has no change yet, hence no tip.
    return Repository{id, clean, repositoryKey, std::nullopt, false};
}

platform::Status VaultGit::trash(const Repository& repository) const {
    auto answer = api_.call("trash", {{"id", repository.label()}});
    if (!answer) return answer.error();
    return {};
}

platform::Status VaultGit::restore(const Repository& repository) const {
    auto answer = api_.call("restore", {{"id", repository.label()}});
    if (!answer) return answer.error();
    return {};
}

// ---- Chains -------------------------------------------------------------

platform::Result<std::optional<VaultGit::Chain>> VaultGit::fetchOnce(const Repository& repository,
                                                                    const std::set<std::string>& have,
                                                                    const std::optional<std::string>& records,
                                                                    bool leaveKept) const {
    // Records may be left out of the answer only when this side has a records folder and names
    // changes it holds. With either missing, every record must come with the answer.
    const bool lean = records && !have.empty();
    json held = json::array();
    for (const auto& id : have) held.push_back(lowerASCII(id));
    json body = {{"id", repository.label()}, {"have", held}};
    if (lean) body["lean"] = true;
    auto answer = api_.call("fetch", body);
    if (!answer) return answer.error();

    Chain chain{repository, {}};
    // The caller's tip may be out of date, so it is dropped and taken from this answer; an answer
    // without one leaves the repository with no tip.
    chain.repository.tip.reset();
    if (auto repo = answer->find("repo"); repo != answer->end() && repo->is_object())
        chain.repository.tip = uuidAt(*repo, "tip");
    auto listed = answer->find("changes");
    if (listed == answer->end() || !listed->is_array()) return std::optional<Chain>(std::move(chain));

    for (const json& entry : *listed) {
        auto id = entry.is_object() ? uuidAt(entry, "id") : std::nullopt;
        if (!id) return failure(std::string(kBadAnswer));
        std::optional<std::string> cacheFile;
        if (records) cacheFile = platform::files::join(*records, *id);
        std::optional<std::string> meta;
        std::optional<std::string> kept;
        // The record comes from the answer if it is there. Otherwise it comes from the records
        // folder, either as a path only, when leaveKept asks for that, or read into memory.
        if (auto sealed = stringAt(entry, "meta")) {
            auto opened = VaultCrypto::open(*sealed, repository.key, VaultLabels::changeLabel(*id));
            // A record that doesn't open ends the whole call, since leaving out one change would
            // break the chain.
            if (!opened) return opened.error();
            meta = textOf(*opened);
            if (cacheFile) ::keepRecord(*cacheFile, *records, *meta);
        } else if (cacheFile && leaveKept) {
            // One that cannot be read counts as missing, as when it is read here.
            if (platform::files::isRegularFile(*cacheFile) && ::access(cacheFile->c_str(), R_OK) == 0) kept = cacheFile;
        } else if (cacheFile) {
            if (auto cached = platform::files::readFile(*cacheFile)) meta = std::move(*cached);
        }
        if (!meta && !kept) {
            // An empty optional is the sign for chain to ask again in full. In an answer that
            // wasn't lean, a missing record is an error.
            if (lean) return std::optional<Chain>();
            return failure(std::string(kBadAnswer));
        }
        // For a change with a kept path the meta stays empty, and the path set on the next line
        // says where to read the record.
        chain.changes.push_back(changeFrom(entry, *id, std::move(meta).value_or(std::string())));
        chain.changes.back().kept = std::move(kept);
    }
    return std::optional<Chain>(std::move(chain));
}

// The leading colons inside pick the file-local function; without them the method would call
// itself.
void VaultGit::keepRecord(const std::string& records, const std::string& change, std::string_view bytes) {
    ::keepRecord(platform::files::join(records, change), records, bytes);
}

// Makes at most two requests. The second names no held changes, so it returns the full chain even
// though the caller passed some as held.
platform::Result<VaultGit::Chain> VaultGit::chain(const Repository& repository, const std::set<std::string>& have,
                                                  const std::optional<std::string>& records, bool leaveKept) const {
    auto first = fetchOnce(repository, have, records, leaveKept);
    if (!first) return first.error();
    if (*first) return std::move(**first);
    // A lean answer left out a record this computer does not have after all: ask
    // for everything once, which is never lean.
    auto again = fetchOnce(repository, {}, records, leaveKept);
    if (!again) return again.error();
    if (!*again) return failure(std::string(kBadAnswer));
    return std::move(**again);
}

// ---- Files --------------------------------------------------------------

platform::Status VaultGit::unlock(const Change& change, const Repository& repository, const std::string& destination,
                                  const ProgressText& progress, std::stop_token stop, const std::string& staging) const {
    // A token without a source can never ask for a stop, so the process-wide interrupt token takes
    // its place.
    if (!stop.stop_possible()) stop = Interrupt::stopToken();
    if (!change.url) return failure("The server gave no link for a change.");
    if (progress) progress("Fetching " + Words::bytes(change.size) + " from your Vault");
    // The listed size bounds the download: a larger body is not this change.
    auto downloaded = api_.download(*change.url, change.size > 0 ? std::uint64_t(change.size) : 0, stop, staging);
    if (!downloaded) return downloaded.error();
    // A stop may arrive just as the download finishes; the locked file is then deleted here, since
    // nobody else knows its path.
    if (stop.stop_requested()) {
        ::unlink(downloaded->c_str());
        return platform::stoppedError();
    }
    // The result is held so that the locked download is removed both on success and on failure.
    auto unlocked = VaultCrypto::unlockFile(*downloaded, destination, change.id, repository.key);
    ::unlink(downloaded->c_str());
    return unlocked;
}

namespace {

// The locked form of a source, made as it is read: the file mark, then each
// piece sealed as soon as its plain bytes are in. The source's size, known
// beforehand, says which piece is the last.
class Locker {
public:
    // The source and the key are held by reference and must outlive this object. The file mark is
    // put in the buffer at once, so the first read is served without touching the source.
    Locker(VaultGit::Source& source, std::string_view fileId, const VaultCrypto::SymmetricKey& key)
        : source_(source), fileId_(fileId), key_(key), buffer_(VaultCrypto::chunkSize + VaultCrypto::pieceOverhead) {
        std::copy(VaultCrypto::fileMagic.begin(), VaultCrypto::fileMagic.end(), buffer_.begin());
        end_ = VaultCrypto::fileMagic.size();
    }

    // For fopencookie: bytes read, 0 at the end, -1 on a failure (kept in error).
    ssize_t read(char* out, std::size_t size) {
        // Refills only once the buffer is used up. After the last piece no refill happens, take is
        // 0, and the stream sees its end.
        if (at_ == end_ && !done_ && !fill()) return -1;
        std::size_t take = std::min(size, end_ - at_);
        std::memcpy(out, buffer_.data() + at_, take);
        at_ += take;
        return static_cast<ssize_t>(take);
    }

    // A stdio stream can report only that a read failed; the real cause waits here for pushChange.
    std::optional<platform::Error> error;

private:
    // Prepares one piece. A source of chunkSize + 10 bytes gives a full piece and then a last one
    // of 10 bytes. One of exactly chunkSize gives a single piece marked last, and an empty source
    // still gives one empty last piece.
    bool fill() {
        namespace P = VaultCrypto::Primitive;
        // Plain bytes are read in behind the room for the nonce, so the piece can be sealed where
        // it lies, without a second buffer.
        std::uint8_t* body = buffer_.data() + P::nonceSize;
        const std::uint64_t want = std::min<std::uint64_t>(VaultCrypto::chunkSize, source_.size - count_);
        std::size_t got = 0;
        while (got < want) {
            auto n = source_.read(body + got, static_cast<std::size_t>(want - got));
            if (!n) {
                error = n.error();
                return false;
            }
            // The locked size has already been announced, so a source that ends early can't be
            // sent. Bytes added beyond the announced size are never asked for.
            if (*n == 0) {
                error = platform::fail("The file to send changed while it was being locked.", EIO);
                return false;
            }
            got += *n;
        }
        count_ += got;
        const bool last = count_ >= source_.size;
        P::Nonce nonce;
        // GCM must not see the same nonce twice under one key, and the repository key seals every
        // piece of every change, so each piece draws a new one.
        P::randomFill(nonce.data(), nonce.size());
        std::copy(nonce.begin(), nonce.end(), buffer_.begin());
        // The label takes in the file id, the piece's index and whether it is the last, which
        // binds a piece to its place in this one file.
        P::aesGcmSealInto(key_, nonce, VaultCrypto::pieceLabel(fileId_, index_++, last),
                          VaultCrypto::ByteView(body, got), body);
        at_ = 0;
        end_ = got + VaultCrypto::pieceOverhead;
        done_ = last;
        return true;
    }

    VaultGit::Source& source_;
    std::string fileId_;
    const VaultCrypto::SymmetricKey& key_;
    VaultCrypto::Bytes buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::uint64_t count_ = 0, index_ = 0;
    bool done_ = false;
};

// A stream of the locked bytes for the upload to read, stored nowhere.
std::FILE* streamOf(Locker& locker) {
    cookie_io_functions_t functions{};
    // Only reading is provided, and closing the stream leaves the Locker alone, so its owner must
    // keep it alive for as long as the stream is open.
    functions.read = [](void* cookie, char* out, std::size_t size) -> ssize_t {
        return static_cast<Locker*>(cookie)->read(out, size);
    };
    return ::fopencookie(&locker, "r", functions);
}

}  // namespace

platform::Result<std::string> VaultGit::push(const Repository& repository, const std::optional<std::string>& file,
                                             std::string_view meta, const std::optional<std::string>& expect,
                                             std::string_view format, const ProgressText& progress,
                                             std::stop_token stop) const {
    // Without a file, only the sealed record is sent.
    if (!file) return pushChange(repository, nullptr, meta, expect, format, progress, std::move(stop));
    const platform::Fd input(::open(file->c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (input.get() < 0 || ::fstat(input.get(), &info) != 0)
        return platform::fileError(platform::FileStep::read, *file, errno);
    // The size comes from the open descriptor, so it belongs to the same file that is read below
    // even if the path is replaced meanwhile. The reader borrows input and file, which both last
    // until pushChange returns.
    Source source{static_cast<std::uint64_t>(info.st_size),
                  [&](std::uint8_t* out, std::size_t capacity) -> platform::Result<std::size_t> {
                      for (;;) {
                          ssize_t n = ::read(input.get(), out, capacity);
                          if (n >= 0) return static_cast<std::size_t>(n);
                          // A read broken off by a signal is simply tried again; other failures
                          // are returned.
                          if (errno != EINTR) return platform::fileError(platform::FileStep::read, *file, errno);
                      }
                  }};
    return pushChange(repository, &source, meta, expect, format, progress, std::move(stop));
}

platform::Result<std::string> VaultGit::push(const Repository& repository, Source source, std::string_view meta,
                                             const std::optional<std::string>& expect, std::string_view format,
                                             const ProgressText& progress, std::stop_token stop) const {
    return pushChange(repository, &source, meta, expect, format, progress, std::move(stop));
}

// With a source the order is fixed: announce the change with its locked size, upload, run
// beforeCommit, then commit. An error or a stop before the last step returns without the commit
// call. The result is the new change's id.
platform::Result<std::string> VaultGit::pushChange(const Repository& repository, Source* source,
                                                   std::string_view meta, const std::optional<std::string>& expect,
                                                   std::string_view format, const ProgressText& progress,
                                                   std::stop_token stop) const {
    if (!stop.stop_possible()) stop = Interrupt::stopToken();
    if (stop.stop_requested()) return platform::stoppedError();
    // This one id labels the sealed record, labels every piece of the file, and is what the server
    // knows the change by.
    const std::string change = lowerASCII(platform::newUUID());
    json body = {{"id", repository.label()},
                 {"change", change},
                 {"meta", VaultCrypto::seal(VaultCrypto::viewOf(meta), repository.key, VaultLabels::changeLabel(change))},
                 {"size", 0},
                 {"full", !expect.has_value()},
                 {"format", std::string(format)}};
    // The tip the caller expects goes along when there is one; without it the change is marked
    // full instead.
    if (expect) body["expect"] = lowerASCII(*expect);
    if (!source) {
        auto answer = api_.call("push", body);
        if (!answer) return answer.error();
        return change;
    }

    // Worked out before any byte is locked, because the server is told the size first. It must
    // equal what Locker produces: the file mark, plus the plain bytes, plus the overhead of each
    // piece.
    const auto lockedSize = static_cast<std::int64_t>(VaultCrypto::lockedSize(source->size));
    body["size"] = lockedSize;
    auto answer = api_.call("push", body);
    if (!answer) return answer.error();
    // Both steps keep their lines, though the locking now runs inside the sending.
    if (progress) progress("Locking " + Words::bytes(static_cast<std::int64_t>(source->size)));
    if (progress) progress("Sending " + Words::bytes(lockedSize) + " to your Vault");
    Locker locker(*source, change, repository.key);
    // Declared after the locker, so the stream is closed before the locker it reads from is
    // destroyed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(streamOf(locker), &std::fclose);
    if (!stream) return platform::fail("The file to send couldn't be opened.", errno);
    auto target = answer->find("upload");
    auto sent = api_.upload(stream.get(), static_cast<std::uint64_t>(lockedSize),
                            target != answer->end() ? *target : json::object(), stop);
    // Tested before the upload's own result, because a failed source also breaks the upload, whose
    // error would hide the cause.
    if (locker.error) return *locker.error;
    if (!sent) return sent.error();
    if (stop.stop_requested()) return platform::stoppedError();
    // The caller's last chance to refuse, once all bytes are sent; its error is returned and the
    // change stays uncommitted.
    if (source->beforeCommit)
        if (auto ready = source->beforeCommit(); !ready) return ready.error();
    auto committed = api_.call("commit", {{"id", repository.label()}, {"change", change}});
    if (!committed) return committed.error();
    return change;
}

platform::Result<std::string> VaultGit::push(const Repository& repository, const std::optional<std::string>& file,
                                             const Refs& refs, const std::optional<std::string>& expect,
                                             const ProgressText& progress, std::stop_token stop) const {
    // The refs become the change's sealed record as JSON, the same text that Refs::fromJSON reads
    // back.
    return push(repository, file, refs.json(), expect, "git-bundle", progress, std::move(stop));
}
