#include "versions/store/VaultGit.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "tools/output/ToolOutput.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/VaultCrypto.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/Model.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;

constexpr std::string_view kBadAnswer = "Bad answer from the server.";

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

std::string lowerASCII(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string upperASCII(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lowerUnicode(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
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

std::int64_t int64At(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return 0;
    if (found->is_number_unsigned()) {
        auto n = found->get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(n);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    double value = found->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(value);
}

// White space and line ends as the tools trim them: the Unicode separators
// (Zs, Zl, Zp), tab to carriage return, and NEL.
bool isBlank(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimBlanks(std::string_view text) {
    // Scalars are walked from the front; the end is found by remembering the
    // end of the last scalar that is not blank.
    std::size_t at = 0, first = std::string_view::npos, end = 0;
    while (at < text.size()) {
        auto scalar = platform::text::scalarAt(text, at);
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

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && lowerASCII(std::string(text.substr(0, prefix.size()))) == prefix;
}

void keepRecord(const std::string& file, const std::string& folder, std::string_view bytes) {
    if (platform::files::exists(file)) return;
    (void)platform::files::makeFolders(folder, 0700);
    (void)platform::files::writeAtomically(file, bytes, 0600);
}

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
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

platform::Result<Refs> Refs::fromJSON(std::string_view bytes) {
    const auto notRefs = [] {
        return platform::fail("The data couldn't be read because it isn't in the correct format.");
    };
    auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return notRefs();
    auto refs = parsed.find("refs");
    if (refs == parsed.end() || !refs->is_object()) return notRefs();
    const auto badName = [](const std::string& name) {
        return failure("Your Vault holds a ref whose name git doesn't allow: " + shownLine(name) +
                       ". Nothing of it was passed to git.");
    };
    Refs out;
    for (const auto& [name, id] : refs->items()) {
        if (!id.is_string()) return notRefs();
        if (!allowedName(name)) return badName(name);
        const auto& object = id.get_ref<const std::string&>();
        if (!allowedId(object))
            return failure("Your Vault holds a ref (" + shownLine(name) + ") that points at " + shownLine(object) +
                           ", which isn't a git object id. Nothing of it was passed to git.");
        out.refs[name] = object;
    }
    auto head = parsed.find("head");
    if (head != parsed.end() && !head->is_null()) {
        if (!head->is_string()) return notRefs();
        if (!allowedName(head->get_ref<const std::string&>())) return badName(head->get<std::string>());
        out.head = head->get<std::string>();
    }
    return out;
}

bool Refs::allowedName(std::string_view name) {
    if (name.substr(0, 5) != "refs/" || name == "@") return false;
    if (name.back() == '/' || name.back() == '.') return false;
    if (name.find("..") != std::string_view::npos || name.find("//") != std::string_view::npos ||
        name.find("@{") != std::string_view::npos)
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view(" ~^:?*[\\").find(c) != std::string_view::npos) return false;
    }
    for (const auto& part : platform::text::split(name, '/')) {
        if (part.empty() || part.front() == '.') return false;
        if (part.size() >= 5 && part.substr(part.size() - 5) == ".lock") return false;
    }
    return true;
}

bool Refs::allowedId(std::string_view id) {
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
    if (auto decoded = platform::text::percentDecode(text); decoded && platform::text::isValidUTF8(*decoded))
        text = std::move(*decoded);
    std::string_view rest = trimBlanks(text);
    if (startsWithNoCase(rest, "ostrel://")) rest.remove_prefix(9);
    if (startsWithNoCase(rest, "ostrel::")) rest.remove_prefix(8);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.size() >= 4 && lowerASCII(std::string(rest.substr(rest.size() - 4))) == ".git") rest.remove_suffix(4);
    std::string out(rest);
    std::replace(out.begin(), out.end(), '/', '-');
    return out;
}

std::string VaultGit::key(std::string_view name) {
    std::string out = lowerUnicode(cleanName(name));
    std::replace(out.begin(), out.end(), '_', '-');
    std::replace(out.begin(), out.end(), ' ', '-');
    return out;
}

// ---- Repositories -------------------------------------------------------

std::optional<Repository> VaultGit::repositoryFrom(const json& entry) const {
    if (!entry.is_object()) return std::nullopt;
    auto id = uuidAt(entry, "id");
    auto sealedKey = stringAt(entry, "key");
    auto sealedName = stringAt(entry, "name");
    if (!id || !sealedKey || !sealedName) return std::nullopt;
    auto key = VaultCrypto::openKey(*sealedKey, grant_.key, VaultLabels::repositoryKeyLabel(*id));
    if (!key) return std::nullopt;
    auto name = VaultCrypto::open(*sealedName, *key, VaultLabels::repositoryNameLabel(*id));
    if (!name) return std::nullopt;
    auto trashed = entry.find("trashed");
    return Repository{*id, platform::text::repairUTF8(textOf(*name)), *key, uuidAt(entry, "tip"),
                      trashed != entry.end() && trashed->is_string()};
}

platform::Result<std::vector<Repository>> VaultGit::repositories(bool includeTrash) const {
    auto answer = api_.call("repos");
    if (!answer) return answer.error();
    std::vector<Repository> out;
    auto listed = answer->find("repos");
    if (listed != answer->end() && listed->is_array()) {
        for (const json& entry : *listed) {
            auto repository = repositoryFrom(entry);
            if (repository && (includeTrash || !repository->trashed)) out.push_back(std::move(*repository));
        }
    }
    std::vector<std::string> lowered;
    for (const auto& repository : out) lowered.push_back(lowerUnicode(repository.name));
    std::vector<std::size_t> order(out.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return Model::pathLess(lowered[a], lowered[b]); });
    std::vector<Repository> sorted;
    for (std::size_t i : order) sorted.push_back(std::move(out[i]));
    return sorted;
}

platform::Result<std::optional<Repository>> VaultGit::find(std::string_view name, bool includeTrash) const {
    auto all = repositories(includeTrash);
    if (!all) return all.error();
    const std::string wanted = key(name);
    for (auto& repository : *all)
        if (key(repository.name) == wanted) return std::optional<Repository>(std::move(repository));
    return std::optional<Repository>();
}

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
    auto existing = find(clean, true);
    if (!existing) return existing.error();
    if (*existing) return failure("There's already a repository called " + (*existing)->name + " in your Vault.");
    const std::string id = lowerASCII(platform::newUUID());
    const auto repositoryKey = VaultCrypto::SymmetricKey::random();
    json body = {{"id", id},
                 {"name", VaultCrypto::seal(VaultCrypto::viewOf(clean), repositoryKey,
                                            VaultLabels::repositoryNameLabel(id))},
                 {"key", VaultCrypto::sealKey(repositoryKey, grant_.key, VaultLabels::repositoryKeyLabel(id))}};
    auto answer = api_.call("create", body);
    if (!answer) return answer.error();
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
                                                                    const std::optional<std::string>& records) const {
    const bool lean = records && !have.empty();
    json held = json::array();
    for (const auto& id : have) held.push_back(lowerASCII(id));
    json body = {{"id", repository.label()}, {"have", held}};
    if (lean) body["lean"] = true;
    auto answer = api_.call("fetch", body);
    if (!answer) return answer.error();

    Chain chain{repository, {}};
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
        if (auto sealed = stringAt(entry, "meta")) {
            auto opened = VaultCrypto::open(*sealed, repository.key, VaultLabels::changeLabel(*id));
            if (!opened) return opened.error();
            meta = textOf(*opened);
            if (cacheFile) keepRecord(*cacheFile, *records, *meta);
        } else if (cacheFile) {
            if (auto cached = platform::files::readFile(*cacheFile)) meta = std::move(*cached);
        }
        if (!meta) {
            if (lean) return std::optional<Chain>();
            return failure(std::string(kBadAnswer));
        }
        chain.changes.push_back(changeFrom(entry, *id, std::move(*meta)));
    }
    return std::optional<Chain>(std::move(chain));
}

platform::Result<VaultGit::Chain> VaultGit::chain(const Repository& repository, const std::set<std::string>& have,
                                                  const std::optional<std::string>& records) const {
    auto first = fetchOnce(repository, have, records);
    if (!first) return first.error();
    if (*first) return std::move(**first);
    // A lean answer left out a record this Mac does not have after all: ask
    // for everything once, which is never lean.
    auto again = fetchOnce(repository, {}, records);
    if (!again) return again.error();
    if (!*again) return failure(std::string(kBadAnswer));
    return std::move(**again);
}

// ---- Files --------------------------------------------------------------

platform::Status VaultGit::unlock(const Change& change, const Repository& repository, const std::string& destination,
                                  const ProgressText& progress, std::stop_token stop) const {
    if (!change.url) return failure("The server gave no link for a change.");
    if (progress) progress("Fetching " + words(change.size) + " from your Vault");
    // The listed size bounds the download: a larger body is not this change.
    auto downloaded = api_.download(*change.url, change.size > 0 ? std::uint64_t(change.size) : 0, stop);
    if (!downloaded) return downloaded.error();
    if (stop.stop_requested()) {
        ::unlink(downloaded->c_str());
        return platform::stoppedError();
    }
    auto unlocked = VaultCrypto::unlockFile(*downloaded, destination, change.id, repository.key);
    ::unlink(downloaded->c_str());
    return unlocked;
}

platform::Result<std::string> VaultGit::push(const Repository& repository, const std::optional<std::string>& file,
                                             std::string_view meta, const std::optional<std::string>& expect,
                                             std::string_view format, const ProgressText& progress,
                                             std::stop_token stop) const {
    if (stop.stop_requested()) return platform::stoppedError();
    const std::string change = lowerASCII(platform::newUUID());
    json body = {{"id", repository.label()},
                 {"change", change},
                 {"meta", VaultCrypto::seal(VaultCrypto::viewOf(meta), repository.key, VaultLabels::changeLabel(change))},
                 {"size", 0},
                 {"full", !expect.has_value()},
                 {"format", std::string(format)}};
    if (expect) body["expect"] = lowerASCII(*expect);
    if (!file) {
        auto answer = api_.call("push", body);
        if (!answer) return answer.error();
        return change;
    }

    struct stat info {};
    if (::stat(file->c_str(), &info) != 0)
        return platform::fileError(platform::FileStep::read, *file, errno);
    const auto plainSize = static_cast<std::uint64_t>(info.st_size);
    const std::string locked = platform::files::join(Work::folder(), upperASCII(change) + ".locked");
    // The locked copy goes whatever happens below.
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } removeLocked{locked};

    if (progress) progress("Locking " + words(static_cast<std::int64_t>(plainSize)));
    if (auto done = VaultCrypto::lockFile(*file, locked, change, repository.key); !done) return done.error();
    if (stop.stop_requested()) return platform::stoppedError();
    const auto lockedSize = static_cast<std::int64_t>(VaultCrypto::lockedSize(plainSize));
    body["size"] = lockedSize;
    auto answer = api_.call("push", body);
    if (!answer) return answer.error();
    if (progress) progress("Sending " + words(lockedSize) + " to your Vault");
    auto target = answer->find("upload");
    if (auto sent = api_.upload(locked, target != answer->end() ? *target : json::object(), stop); !sent)
        return sent.error();
    if (stop.stop_requested()) return platform::stoppedError();
    auto committed = api_.call("commit", {{"id", repository.label()}, {"change", change}});
    if (!committed) return committed.error();
    return change;
}

platform::Result<std::string> VaultGit::push(const Repository& repository, const std::optional<std::string>& file,
                                             const Refs& refs, const std::optional<std::string>& expect,
                                             const ProgressText& progress, std::stop_token stop) const {
    return push(repository, file, refs.json(), expect, "git-bundle", progress, std::move(stop));
}
