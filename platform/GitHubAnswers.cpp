/*
 * Turns raw response bytes, or JSON already parsed, into plain values without throwing on
 * malformed input. The small readers take a pointer that may be null and answer null or nothing in
 * turn, so lookups nest without a check at each step. The listing reader, the installation ids and
 * the repository entry are built on them.
 */
#include "platform/GitHubAnswers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::github {

std::optional<Json> object(std::string_view bytes) {
    // The last argument turns exceptions off: malformed input gives a discarded value, tested
    // next.
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::vector<Json> entries(const Json* value) {
    std::vector<Json> out;
    if (!value || !value->is_array()) return out;
    for (const Json& element : *value)
        if (element.is_object()) out.push_back(element);
    return out;
}

std::vector<Json> list(std::string_view bytes) {
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return {};
    return entries(&value);
}

// The result points into `object`, so it is valid only while that value lives unchanged.
const Json* member(const Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

std::optional<std::string> text(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool truth(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

std::optional<std::int64_t> number(const Json* value) {
    if (!value) return std::nullopt;
    // Unsigned first: JSON's reader keeps numbers past the signed range unsigned,
    // and those count as integers too.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        return n > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                          : std::int64_t(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (!value->is_number_float()) return std::nullopt;
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(value->get<double>());
    if (std::isnan(d)) return std::nullopt;
    // The bound sits just below 2^63 (about 9.223e18), so the cast below stays in range; a float
    // such as 9.21e18 already becomes the maximum.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

Status readPages(const PageSource& fetch, const char* key, const std::function<void(const Json&)>& take) {
    for (int page = 1; page <= maxPages; ++page) {
        auto answer = fetch(page);
        if (!answer) return answer.error();
        const Json* items = key ? member(&*answer, key) : &*answer;
        if (!items || !items->is_array()) return {};
        for (const Json& entry : *items)
            if (entry.is_object()) take(entry);
        // The raw size counts, so a listing of exactly 100 elements costs a second fetch, whose
        // empty page ends it.
        if (items->size() < std::size_t(pageSize)) return {};
    }
    // Reaching the page limit is also success; the caller isn't told that entries may remain.
    return {};
}

std::vector<std::int64_t> installations(std::string_view bytes) {
    std::vector<std::int64_t> ids;
    auto answer = object(bytes);
    for (const Json& installation : entries(member(answer ? &*answer : nullptr, "installations")))
        if (auto id = number(member(&installation, "id"))) ids.push_back(*id);
    return ids;
}

namespace {

bool plainFolderName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
    // and so be refused as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

}  // namespace

std::optional<RepoEntry> repoEntry(const Json& entry) {
    auto fullName = text(member(&entry, "full_name"));
    auto name = text(member(&entry, "name"));
    if (!fullName || !name || !plainFolderName(*name)) return std::nullopt;
    return RepoEntry{*fullName, *name, text(member(&entry, "clone_url")), truth(member(&entry, "private")),
                     text(member(&entry, "default_branch")).value_or("main")};
}

}  // namespace platform::github
