#include "vault/VaultSpace.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Text.h"
#include "vault/VaultFiles.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/VaultError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;
using platform::Result;
using platform::Status;
using VaultCrypto::SymmetricKey;

namespace {

platform::Error damaged() { return VaultError::damaged().error(); }

std::string lowerId(std::string text) { return VaultLabels::lowerAscii(text); }

std::string textOr(const json& row, const char* name, std::string fallback) {
    auto it = row.find(name);
    return (it != row.end() && it->is_string()) ? it->get<std::string>() : std::move(fallback);
}

const std::string* textAt(const json& row, const char* name) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(name);
    return (it != row.end() && it->is_string()) ? it->get_ptr<const std::string*>() : nullptr;
}

// Any JSON number, the fraction dropped; out-of-range values are clamped.
std::int64_t truncatedNumber(const json& value) {
    if (value.is_number_integer()) return value.is_number_unsigned()
        ? std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX)) : value.get<std::int64_t>();
    if (!value.is_number_float()) return 0;
    double number = std::trunc(value.get<double>());
    if (!std::isfinite(number)) return 0;
    if (number >= 9.2e18) return INT64_MAX;
    if (number <= -9.2e18) return INT64_MIN;
    return std::int64_t(number);
}

json objectAt(const json& answer, const char* name) {
    if (!answer.is_object()) return json::object();
    auto it = answer.find(name);
    return it == answer.end() ? json::object() : *it;
}

Result<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        int err = errno;
        return platform::fileError(platform::FileStep::read, path, err);
    }
    return std::uint64_t(info.st_size);
}

// Removes a temporary file when the operation ends, however it ends.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() { ::unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void report(const VaultSpace::Progress& progress, double fraction) {
    if (progress) progress(fraction);
}

// The record of a plain file: its title, no fields, its own name and size.
VaultRecord fileRecord(const std::string& file, const std::optional<std::string>& title, const std::string& notes,
                       std::uint64_t size) {
    std::string name = platform::files::lastComponent(file);
    VaultRecord::FileInfo info{name, std::int64_t(size)};
    return VaultRecord(VaultRecord::Kind::file, title.value_or(name), std::vector<VaultRecord::Field>{}, notes, info);
}

Result<VaultEntry> openAnswerItem(const Result<json>& answer, const SymmetricKey& spaceKey) {
    if (!answer) return answer.error();
    json item = objectAt(*answer, "item");
    auto entry = VaultSpace::unlock(item, spaceKey, std::nullopt);
    if (!entry) return damaged();  // no usable "item" in the final answer
    return entry;
}

}  // namespace

void PrintTo(const VaultEntry& entry, std::ostream* out) {
    *out << "VaultEntry(" << entry.id << ", space " << entry.space << ", "
         << VaultRecord::rawValue(entry.record.kind) << ", version " << entry.version << ")";
}

void PrintTo(const VaultSpace& space, std::ostream* out) {
    *out << "VaultSpace(" << space.space_ << " at " << space.api_.server() << ")";
}

VaultSpace::VaultSpace(std::string space, SymmetricKey key, VaultAPI api)
    : space_(std::move(space)), key_(std::move(key)), api_(std::move(api)) {}

platform::TimePoint VaultSpace::date(const json* value) {
    auto now = platform::Clock::now();
    if (!value || !value->is_string()) return now;
    const std::string& text = value->get_ref<const std::string&>();
    // Internet date-time with fractional seconds: "...T09:30:00.250Z".
    std::size_t t = text.find('T');
    if (t == std::string::npos || text.size() <= t + 10 || text[t + 9] != '.' ||
        !std::isdigit(static_cast<unsigned char>(text[t + 10])))
        return now;
    return platform::parseISO8601(text).value_or(now);
}

VaultEntry VaultSpace::entry(const json& row, const std::string& id, VaultRecord record, const SymmetricKey& key) {
    const json empty = json::object();
    const json& r = row.is_object() ? row : empty;
    auto at = [&](const char* name) -> const json* {
        auto it = r.find(name);
        return it == r.end() ? nullptr : &*it;
    };
    const json* size = at("size");
    const json* trashed = at("trashed");
    const json* version = at("version");
    bool versionIsInt = version && version->is_number_integer() &&
                        version->get<std::int64_t>() >= INT32_MIN && version->get<std::int64_t>() <= INT32_MAX;
    return VaultEntry{id,
                      textOr(r, "space", "vault"),
                      std::move(record),
                      size ? truncatedNumber(*size) : 0,
                      textOr(r, "from", "vault"),
                      date(at("created")),
                      date(at("updated")),
                      (trashed && trashed->is_string()) ? std::optional(date(trashed)) : std::nullopt,
                      versionIsInt ? int(version->get<std::int64_t>()) : 1,
                      std::nullopt,
                      key};
}

Result<VaultEntry> VaultSpace::unlock(const json& row, const std::optional<SymmetricKey>& spaceKey,
                                      const std::optional<SymmetricKey>& itemKey) {
    const std::string* idText = textAt(row, "id");
    const std::string* data = textAt(row, "data");
    const std::string* sealedKey = textAt(row, "key");
    if (!idText || !data || !sealedKey || !platform::isUUID(*idText)) return damaged();
    std::string id = lowerId(*idText);
    std::optional<SymmetricKey> key = itemKey;
    if (!key) {
        if (!spaceKey) return damaged();
        auto opened = VaultCrypto::openKey(*sealedKey, *spaceKey, VaultLabels::itemKeyLabel(id));
        if (!opened) return opened.error();
        key = *opened;
    }
    auto bytes = VaultCrypto::open(*data, *key, VaultLabels::itemBodyLabel(id));
    if (!bytes) return bytes.error();
    auto record = VaultRecord::decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    VaultCrypto::wipe(bytes->data(), bytes->size());
    if (!record) return record.error();
    return entry(row, id, std::move(*record), *key);
}

json VaultSpace::lockedBody(const VaultRecord& record, const std::string& id, const SymmetricKey& itemKey) const {
    std::string lower = lowerId(id);
    std::string encoded = record.encoded();
    json body = json::object();
    body["id"] = lower;
    body["space"] = space_;
    body["data"] = VaultCrypto::seal(VaultCrypto::viewOf(encoded), itemKey, VaultLabels::itemBodyLabel(lower));
    body["key"] = VaultCrypto::sealKey(itemKey, key_, VaultLabels::itemKeyLabel(lower));
    body["travel"] = record.travelSafe.value_or(false);
    VaultCrypto::wipe(encoded.data(), encoded.size());
    return body;
}

Result<std::vector<VaultEntry>> VaultSpace::list(bool includeTrash) const {
    auto answer = api_.call("items", json::object());
    if (!answer) return answer.error();
    json rows = objectAt(*answer, "items");
    std::vector<VaultEntry> entries;
    if (!rows.is_array()) return entries;
    for (const json& row : rows) {
        if (!row.is_object()) continue;
        auto opened = unlock(row, key_, std::nullopt);
        if (!opened) continue;  // a damaged row never hides the others
        if (opened->space != space_ || (!includeTrash && opened->trashed)) continue;
        entries.push_back(std::move(*opened));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VaultEntry& a, const VaultEntry& b) { return a.updated > b.updated; });
    return entries;
}

Result<VaultEntry> VaultSpace::save(const VaultRecord& record, const std::optional<VaultEntry>& replacing) const {
    std::string id = replacing ? replacing->id : lowerId(platform::newUUID());
    SymmetricKey itemKey = replacing ? replacing->key : SymmetricKey::random();
    json body = lockedBody(record, id, itemKey);
    body["type"] = (replacing && replacing->isFile()) ? "file" : "record";
    body["version"] = replacing ? replacing->version : 0;
    return openAnswerItem(api_.call("put", body), key_);
}

// "put" keeps the row waiting and unlisted until "commit": a stop anywhere
// before "commit" leaves nothing the vault would show.
Result<VaultEntry> VaultSpace::putFile(json body, const std::string& lockedFile, const json& commitBody,
                                       const Progress& progress, const std::stop_token& stop) const {
    if (stop.stop_requested()) return platform::stoppedError();
    auto put = api_.call("put", body);
    if (!put) return put.error();
    report(progress, 0.35);
    if (auto sent = api_.upload(lockedFile, objectAt(*put, "upload"), stop); !sent) return sent.error();
    if (stop.stop_requested()) return platform::stoppedError();
    report(progress, 0.95);
    auto committed = api_.call("commit", commitBody);
    if (committed) report(progress, 1.0);
    return openAnswerItem(committed, key_);
}

Result<VaultEntry> VaultSpace::saveFile(const std::string& file, const std::optional<std::string>& title,
                                        const std::string& notes, const Progress& progress,
                                        std::stop_token stop) const {
    std::string id = lowerId(platform::newUUID());
    SymmetricKey itemKey = SymmetricKey::random();
    auto size = fileSize(file);
    if (!size) return size.error();
    VaultRecord record = fileRecord(file, title, notes, *size);
    TempFile locked(platform::places::tempDir() + "/ostrel-vault-" + platform::text::upperASCII(id) + ".locked");
    auto lockProgress = progress ? VaultCrypto::Progress([&](double f) { progress(0.3 * f); }) : VaultCrypto::Progress();
    if (auto done = VaultCrypto::lockFile(file, locked.path(), id, itemKey, lockProgress); !done) return done.error();
    json body = lockedBody(record, id, itemKey);
    body["type"] = "file";
    body["size"] = VaultCrypto::lockedSize(*size);
    return putFile(std::move(body), locked.path(), json{{"id", id}}, progress, stop);
}

Result<VaultEntry> VaultSpace::sendLocked(const std::string& lockedFile, const std::string& id,
                                          const SymmetricKey& itemKey, const VaultRecord& record,
                                          const std::string& lockedSHA256, std::stop_token stop) const {
    auto size = fileSize(lockedFile);
    if (!size) return size.error();
    std::string lower = lowerId(id);
    json body = lockedBody(record, lower, itemKey);
    body["type"] = "file";
    body["size"] = *size;
    body["sha256"] = lockedSHA256;
    return putFile(std::move(body), lockedFile, json{{"id", lower}, {"sha256", lockedSHA256}}, {}, stop);
}

Result<std::string> VaultSpace::fetchLocked(const VaultEntry& entry, std::stop_token stop) const {
    auto answer = api_.call("download", json{{"id", entry.id}});
    if (!answer) return answer.error();
    const std::string* url = textAt(*answer, "url");
    return api_.download(url ? *url : std::string(), 0, std::move(stop));
}

Result<std::string> VaultSpace::restore(const VaultEntry& entry, const std::string& folder,
                                        const Progress& progress, std::stop_token stop) const {
    return VaultFiles::restore(entry, api_, folder, progress, std::move(stop));
}

Status VaultSpace::idOnly(std::string_view action, const VaultEntry& entry) const {
    auto answer = api_.call(action, json{{"id", entry.id}});
    if (!answer) return answer.error();
    return {};
}

Status VaultSpace::trash(const VaultEntry& entry) const { return idOnly("trash", entry); }
Status VaultSpace::untrash(const VaultEntry& entry) const { return idOnly("restore", entry); }
Status VaultSpace::purge(const VaultEntry& entry) const { return idOnly("purge", entry); }

Result<VaultUsage> VaultSpace::usage() const {
    auto answer = api_.call("me", json::object());
    if (!answer) return answer.error();
    return VaultUsage(objectAt(*answer, "usage"));
}
